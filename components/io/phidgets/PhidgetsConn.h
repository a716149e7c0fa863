// The connection text of a Phidgets component ("Conn"): blank or a serial
// number for a local board, or the network service's server id or address
// with port and password. Pure; any thread.
#pragma once
#include "platform/base/String.h"

#include <string>

struct CPhidgetsConn
{
    enum class EWay { Local, Remote, RemoteIP };
    EWay way = EWay::Local;
    int serial = -1;            // -1: any board of the class
    std::string server;         // Remote: the server id; RemoteIP: the address
    int port = 0;               // RemoteIP
    std::string password;
};

// Pieces at ",", trimmed. 0: any local board; 1: that serial; 2: serial and
// server id; 3: serial, address and port when the second looks dotted,
// else serial, server id and password; 4 or more: serial, address, port,
// password (the rest ignored).
CPhidgetsConn ParsePhidgetsConn(const CString& text);
// Three dots at positions from 1, 3 and 5 on, each after the one before.
bool LooksLikeDottedAddress(const std::string& text);
