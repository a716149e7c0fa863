// The hidapi transport: no device of the ids gives the reason; over the
// kernel's HID layer (uhid, where /dev/uhid is writable) a virtual board
// answers an outputs report with an IO reply that reads back whole, id
// byte first.
#include "platform/hid/HidTransport.h"

#include <gtest/gtest.h>

#include <linux/uhid.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// Opens HID devices by their ids and exchanges reports with them, against a board that exists only
// in the kernel. The board object creates the device through /dev/uhid and answers reports on its
// own thread, while the test opens the same ids through the transport and writes and reads. Both
// sides share these ids, so the device opened is the one just created. Where the device cannot be
// made, the test is skipped.
constexpr HidDeviceId kBoardIds { 0x04D8, 0xFD37, 0x1000 };

TEST(HidTransportTest, NoDeviceOfTheIdsGivesNullAndTheReason)
{
    std::string reason;
    EXPECT_EQ(nullptr, OpenHidDevice({ 0x1209, 0x0001, 0x0100 }, &reason));
    EXPECT_FALSE(reason.empty());
}

// A board made in the kernel through /dev/uhid: 64-byte reports without
// numbers; every outputs report ("BB", mask) is answered by an IO reply
// whose digital bytes repeat the mask.
class CUhidBoard
{
public:
    // Returns false with the reason in pWhy if the open or the creation fails. An open descriptor
    // is then left to the destructor. The thread starts only after the kernel has taken the
    // device.
    bool Create(std::string* pWhy)
    {
        m_fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
        {
            *pWhy = std::string("/dev/uhid cannot be opened for writing (") + std::strerror(errno) +
                    "): the run over the kernel's HID layer needs it";
            return false;
        }
        static const uint8_t kDescriptor[] = {
            0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
            0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0,
        };
        uhid_event event {};
        event.type = UHID_CREATE2;
        std::strcpy(reinterpret_cast<char*>(event.u.create2.name), "Quorlap test board");
        event.u.create2.rd_size = sizeof kDescriptor;
        event.u.create2.bus = 0x03;     // USB
        event.u.create2.vendor = kBoardIds.vendor;
        event.u.create2.product = kBoardIds.product;
        event.u.create2.version = kBoardIds.release;
        std::memcpy(event.u.create2.rd_data, kDescriptor, sizeof kDescriptor);
        // The kernel takes one whole event per write, so any other count is treated as a refusal.
        if (write(m_fd, &event, sizeof event) != ssize_t(sizeof event))
        {
            *pWhy = std::string("the kernel refused the virtual device: ") + std::strerror(errno);
            return false;
        }
        m_thread = std::thread([this] { Serve(); });
        return true;
    }
    // The order matters: the thread is stopped and joined before the device is destroyed and the
    // descriptor closed, since Serve polls and reads that descriptor. This also works after a
    // failed Create.
    ~CUhidBoard()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
        {
            uhid_event event {};
            event.type = UHID_DESTROY;
            (void)!write(m_fd, &event, sizeof event);
            close(m_fd);
        }
    }

private:
    void Serve()
    {
        while (!m_stop)
        {
            pollfd p { m_fd, POLLIN, 0 };
            // The wait is limited to 20 ms so that the loop sees m_stop soon, even when no event
            // arrives.
            if (poll(&p, 1, 20) <= 0)
                continue;
            uhid_event event {};
            if (read(m_fd, &event, sizeof event) <= 0)
                continue;
            if (event.type != UHID_OUTPUT)
                continue;
            const uint8_t* pData = event.u.output.data;
            size_t size = event.u.output.size;
            // The output may arrive with the report id 0 in front. Dropping it puts the letters at
            // 0 and 1 and the mask at 2 and 3.
            if (size > 0 && pData[0] == 0)
            {
                pData++;
                size--;
            }
            if (size < 4 || pData[0] != 'B' || pData[1] != 'B')
                continue;
            uhid_event reply {};
            reply.type = UHID_INPUT2;
            reply.u.input2.size = 64;
            reply.u.input2.data[0] = 'R';
            reply.u.input2.data[1] = 'B';
            reply.u.input2.data[2] = 'B';
            // The mask bytes go back in swapped order: 0x04, 0x80 in the report become 0x80, 0x04
            // in the reply.
            reply.u.input2.data[3] = pData[3];
            reply.u.input2.data[4] = pData[2];
            (void)!write(m_fd, &reply, sizeof reply);
        }
    }

    int m_fd = -1;
    // Written by the destructor and read on the serving thread, hence atomic.
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

TEST(HidTransportTest, AVirtualBoardOverUhidAnswersAnOutputsReport)
{
    CUhidBoard board;
    std::string why;
    if (!board.Create(&why))
        GTEST_SKIP() << why;
    std::unique_ptr<CHidTransport> pTransport;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The device may not be ready to open as soon as Create returns, so opening is tried every 50
    // ms for up to five seconds.
    while (!pTransport && std::chrono::steady_clock::now() < end)
    {
        pTransport = OpenHidDevice(kBoardIds, &why);
        if (!pTransport)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(nullptr, pTransport) << why;
    EXPECT_EQ("hidapi", pTransport->BackEndName());
    // Byte 0 is the report id, followed by 64 data bytes. Those not listed are zero.
    uint8_t report[65] = { 0, 'B', 'B', 0x04, 0x80 };
    ASSERT_TRUE(pTransport->Write(report, sizeof report));
    uint8_t answer[65] = {};
    int count = 0;
    // A read may time out with 0 before the board has answered, so up to 100 reads of 20 ms are
    // made, about two seconds.
    for (int i = 0; i < 100 && count == 0; i++)
        count = pTransport->Read(answer, sizeof answer, 20);
    // 64 data bytes plus the id byte in front, which shifts the reply's letters to 1..3 and the
    // mask to 4 and 5.
    ASSERT_EQ(65, count);
    EXPECT_EQ(0, answer[0]);
    EXPECT_EQ('R', answer[1]);
    EXPECT_EQ('B', answer[2]);
    EXPECT_EQ('B', answer[3]);
    EXPECT_EQ(0x80, answer[4]);
    EXPECT_EQ(0x04, answer[5]);
    // Nothing more comes: a read waits its time and answers 0.
    EXPECT_EQ(0, pTransport->Read(answer, sizeof answer, 30));
}
}
