# The master script. It works out factorial(global 1) into global 2 with a recursive
# subroutine, global 3 divided by 2 into global 4 and its remainder into global 5, and
# then asks for the harbour (entrance 1, a faded change) and counts the ticks it sees in
# global 0, once a tick for ever.
start:
  LOAD_GLOBAL 1
  CALL_CODE factorial
  ADJUST_SP -1            # the argument stays after a return: drop it
  LOAD_GLOBAL 3
  PUSH_LIT 2
  DIV
  STORE_GLOBAL 4
  LOAD_GLOBAL 3
  PUSH_LIT 2
  MOD
  STORE_GLOBAL 5
  PUSH_LIT @scene1.dat
  PUSH_ONE
  PUSH_ZERO
  CALL_LIBRARY GoToScene
tick:
  LOAD_GLOBAL 0
  PUSH_ONE
  ADD
  STORE_GLOBAL 0
  PUSH_ZERO               # WaitTime 0 ticks (+ 1): the next tick
  PUSH_ONE
  CALL_LIBRARY WaitTime
  JUMP tick

# factorial(n): n below the frame (local -1); the result in global 2.
factorial:
  ADJUST_SP 3             # the frame's three slots
  LOAD_LOCAL -1
  PUSH_ONE
  CMP_LE
  JUMP_IF_ZERO recurse
  PUSH_ONE
  STORE_GLOBAL 2
  RETURN
recurse:
  LOAD_LOCAL -1
  PUSH_ONE
  SUB
  CALL_CODE factorial
  ADJUST_SP -1
  LOAD_GLOBAL 2
  LOAD_LOCAL -1
  MUL
  STORE_GLOBAL 2
  RETURN
