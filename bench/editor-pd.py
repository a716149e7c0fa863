#!/usr/bin/env python3
# Writes bench/editor.pd, the peer's side of bench/editor.sh: a patch's boxes
# and connections by name here, by index there. `python3 bench/editor-pd.py`
# after a change; the written file is committed beside it.
#
# The patch, started by `-send "editor-run <folder> <n> <dsp 0|1>"`: a new
# canvas work.pd in <folder> with a dac~ (object 0), then n +~ boxes by
# messages (`obj`, `connect`), the first half in chains of ten, each chain's
# end into the dac~; DSP on or off; then select all, delete (the Delete key
# pressed and released), undo, redo, each timed by `realtime` and printed as
# "editor: <step> <ms>", each edit followed by "dsp" (DSP off and on, the
# re-sort alone; nothing with DSP off); the canvas saved and copied to
# work-<built|deleted|undone|redone>.pd after the steps; then quit.
import os
import sys

objs = []   # (name, kind, x, y, text)
links = []
def box(name, kind, x, y, text):
    objs.append((name, kind, x, y, text))
def link(a, ao, b, bi):
    links.append((a, ao, b, bi))
box('run', 'obj', 10, 10, r'r editor-run')
box('args', 'obj', 10, 40, r'unpack s f f')
# A trigger fires right to left: outlet 13 (the canvas) first, 12 (the
# boxes) next, ..., 0 (quit) last.
box('phases', 'obj', 10, 70, 't ' + 'b ' * 13 + 's')
box('setupPack', 'obj', 400, 70, 'pack s f')
box('setup', 'msg', 400, 100, r'\; pd menunew work.pd \$1 \; pd-work.pd obj 10 10 dac~ \; pd dsp \$2')
box('dspFlag', 'obj', 860, 360, 'f')
box('dspOn', 'obj', 860, 380, 'sel 1')
box('N', 'obj', 10, 130, 'f')
box('loop', 'obj', 10, 160, 't f b')
box('zero', 'msg', 60, 190, '0')
box('until', 'obj', 10, 190, 'until')
box('counter', 'obj', 10, 220, 'f')
box('inc', 'obj', 50, 220, '+ 1')
# Box i is object i + 1 (the dac~ is 0): made first, then linked from
# box i - 1 unless it starts a chain, then into the dac~ if it ends one.
box('each', 'obj', 10, 250, 't f f f')
box('posT', 'obj', 200, 280, 't f f')
box('ypos', 'obj', 250, 310, r'expr int(\$f1 / 100) * 20 + 40')
box('xpos', 'obj', 200, 340, r'expr \$f1 % 100 * 30 + 10')
box('xy', 'obj', 200, 370, 'pack f f')
box('mkobj', 'msg', 200, 400, r'\; pd-work.pd obj \$1 \$2 +~')
box('chainExpr', 'obj', 100, 430, r'expr if(\$f1 < \$f2 / 2 && \$f1 % 10 != 0 \, \$f1 \, -1)')
box('chainMoses', 'obj', 100, 460, 'moses 0')
box('chainT', 'obj', 100, 490, 't f f')
box('plus1', 'obj', 150, 520, '+ 1')
box('pair', 'obj', 100, 550, 'pack f f')
box('mkconn', 'msg', 100, 580, r'\; pd-work.pd connect \$1 0 \$2 0')
box('dacExpr', 'obj', 10, 610, r'expr if(\$f1 < \$f2 / 2 && (\$f1 % 10 == 9 || \$f1 == int(\$f2 / 2) - 1) \, \$f1 + 1 \, -1)')
box('dacMoses', 'obj', 10, 640, 'moses 0')
box('mkdac', 'msg', 10, 670, r'\; pd-work.pd connect \$1 0 0 0')
# the steps, each timed alone
steps = [(11, 'save', 'built'), (10, 'step', 'selectall'), (9, 'step', 'delete'), (8, 'step', 'dsp'),
         (7, 'save', 'deleted'), (6, 'step', 'undo'), (5, 'step', 'dsp'), (4, 'save', 'undone'),
         (3, 'step', 'redo'), (2, 'step', 'dsp'), (1, 'save', 'redone')]
for outlet, what, name in steps:
    n = 'p%d' % outlet
    box(n, 'msg', 700 + 60 * (11 - outlet), 130, 'symbol ' + name)
    link('phases', outlet, n, 0)
    link(n, 0, 'stepT' if what == 'step' else 'saveT', 0)
box('quit', 'msg', 700, 100, r'\; pd quit')
# A step: the clock reset, the step's messages, the elapsed time printed.
box('stepT', 'obj', 700, 200, 't b s b')
box('clock', 'obj', 700, 400, 'realtime')
box('which', 'obj', 760, 230, 'select selectall delete undo redo dsp')
box('doSel', 'msg', 760, 260, r'\; pd-work.pd selectall')
box('doDel', 'msg', 780, 290, r'\; pd-work.pd key 1 127 0 \; pd-work.pd key 0 127 0')
box('doUndo', 'msg', 800, 320, r'\; pd-work.pd undo')
box('doRedo', 'msg', 820, 350, r'\; pd-work.pd redo')
box('doDsp', 'msg', 840, 410, r'\; pd dsp 0 \; pd dsp 1')
box('label', 'obj', 700, 430, 'list prepend')
box('trim', 'obj', 700, 460, 'list trim')
box('print', 'obj', 700, 490, 'print editor')
# A save: the canvas written, then copied under the step's name.
box('saveT', 'obj', 1100, 200, 't s b')
box('doSave', 'msg', 1150, 230, r'\; pd-work.pd menusave')
box('savePack', 'obj', 1100, 260, 'pack s s')
box('copyMsg', 'msg', 1100, 290, r'list \$2/work.pd \$2/work-\$1.pd')
box('copy', 'obj', 1100, 320, 'file copy')
link('run', 0, 'args', 0)
link('args', 1, 'N', 1)
link('args', 1, 'chainExpr', 1)
link('args', 1, 'dacExpr', 1)
link('args', 0, 'phases', 0)
link('phases', 13, 'setupPack', 0)
link('setupPack', 0, 'setup', 0)
link('args', 2, 'setupPack', 1)
link('args', 2, 'dspFlag', 1)
link('dspFlag', 0, 'dspOn', 0)
link('dspOn', 0, 'doDsp', 0)
link('phases', 13, 'savePack', 1)
link('phases', 12, 'N', 0)
link('phases', 0, 'quit', 0)
link('N', 0, 'loop', 0)
link('loop', 1, 'zero', 0)
link('zero', 0, 'counter', 1)
link('loop', 0, 'until', 0)
link('until', 0, 'counter', 0)
link('counter', 0, 'inc', 0)
link('inc', 0, 'counter', 1)
link('counter', 0, 'each', 0)
link('each', 2, 'posT', 0)
link('posT', 1, 'ypos', 0)
link('ypos', 0, 'xy', 1)
link('posT', 0, 'xpos', 0)
link('xpos', 0, 'xy', 0)
link('xy', 0, 'mkobj', 0)
link('each', 1, 'chainExpr', 0)
link('chainExpr', 0, 'chainMoses', 0)
link('chainMoses', 1, 'chainT', 0)
link('chainT', 1, 'plus1', 0)
link('plus1', 0, 'pair', 1)
link('chainT', 0, 'pair', 0)
link('pair', 0, 'mkconn', 0)
link('each', 0, 'dacExpr', 0)
link('dacExpr', 0, 'dacMoses', 0)
link('dacMoses', 1, 'mkdac', 0)
link('stepT', 2, 'clock', 0)
link('stepT', 1, 'which', 0)
link('stepT', 1, 'label', 1)
for i, n in enumerate(['doSel', 'doDel', 'doUndo', 'doRedo', 'dspFlag']):
    link('which', i, n, 0)
link('stepT', 0, 'clock', 1)
link('clock', 0, 'label', 0)
link('label', 0, 'trim', 0)
link('trim', 0, 'print', 0)
link('saveT', 1, 'doSave', 0)
link('saveT', 0, 'savePack', 0)
link('savePack', 0, 'copyMsg', 0)
link('copyMsg', 0, 'copy', 0)
index = {o[0]: i for i, o in enumerate(objs)}
out = ['#N canvas 0 0 1300 720 10;']
for name, kind, x, y, text in objs:
    out.append('#X %s %d %d %s;' % (kind, x, y, text))
for a, ao, b, bi in links:
    out.append('#X connect %d %d %d %d;' % (index[a], ao, index[b], bi))
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'editor.pd'), 'w').write('\n'.join(out) + '\n')
