# The master script. It declares the lead actor, works out factorial(global 1) into
# global 2 with a recursive subroutine, global 3 divided by 2 into global 4 and its
# remainder into global 5, and then asks for the harbour (entrance 1, a faded change) and counts the ticks it sees in
# global 0, once a tick for ever.
start:
# The lead actor, actor 1: his reels at scales 1 and 2, his colours entries 237-244.
  PUSH_ONE
  CALL_LIBRARY DeclareLeadActor
  PUSH_ONE
  PUSH_LIT 1
  PUSH_LIT @lead_walk_0_1
  PUSH_LIT @lead_walk_1_1
  PUSH_LIT @lead_walk_2_1
  PUSH_LIT @lead_walk_3_1
  PUSH_LIT @lead_stand_0_1
  PUSH_LIT @lead_stand_1_1
  PUSH_LIT @lead_stand_2_1
  PUSH_LIT @lead_stand_3_1
  PUSH_LIT @lead_talk_0_1
  PUSH_LIT @lead_talk_1_1
  PUSH_LIT @lead_talk_2_1
  PUSH_LIT @lead_talk_3_1
  CALL_LIBRARY DecScale
  PUSH_ONE
  PUSH_LIT 2
  PUSH_LIT @lead_walk_0_2
  PUSH_LIT @lead_walk_1_2
  PUSH_LIT @lead_walk_2_2
  PUSH_LIT @lead_walk_3_2
  PUSH_LIT @lead_stand_0_2
  PUSH_LIT @lead_stand_1_2
  PUSH_LIT @lead_stand_2_2
  PUSH_LIT @lead_stand_3_2
  PUSH_LIT @lead_talk_0_2
  PUSH_LIT @lead_talk_1_2
  PUSH_LIT @lead_talk_2_2
  PUSH_LIT @lead_talk_3_2
  CALL_LIBRARY DecScale
  PUSH_ONE
  PUSH_LIT 237
  PUSH_LIT 8
  CALL_LIBRARY ActorPalette
# ---- the text colours (packed blue, green, red): the tag font's glyphs lie in entry
# 254, which takes the default colour with every background and which fades leave
# alone; the talk font's lie in the talk entry, which takes the speaker's colour with
# every spoken line.
  PUSH_LIT 22             # the tag colour's entry
  PUSH_LIT 254
  CALL_LIBRARY SetSystemVar
  PUSH_ZERO               # the default: tags, window texts, and actors without a colour
  PUSH_LIT 0xFFFFFF
  CALL_LIBRARY ActorColour
  PUSH_ONE                # the lead actor
  PUSH_LIT 0xA0FFFF
  CALL_LIBRARY ActorColour
  PUSH_LIT 4              # the cat
  PUSH_LIT 0x96E6FF
  CALL_LIBRARY ActorColour
  PUSH_LIT 6              # the fisherman
  PUSH_LIT 0xAAFFAA
  CALL_LIBRARY ActorColour
# ---- the sample font, for tag texts, the windows' titles and spoken lines, declared
# before any background: its palette follows the background's.
  PUSH_LIT @title_font
  CALL_LIBRARY DeclareTagFont
  PUSH_LIT @talk_font
  CALL_LIBRARY DeclareTalkFont
# ---- the configuration windows' words: system string slots 0-19 are texts 20-39.
  PUSH_LIT 0
  PUSH_LIT 20
  CALL_LIBRARY SetSystemString
  PUSH_LIT 1
  PUSH_LIT 21
  CALL_LIBRARY SetSystemString
  PUSH_LIT 2
  PUSH_LIT 22
  CALL_LIBRARY SetSystemString
  PUSH_LIT 3
  PUSH_LIT 23
  CALL_LIBRARY SetSystemString
  PUSH_LIT 4
  PUSH_LIT 24
  CALL_LIBRARY SetSystemString
  PUSH_LIT 5
  PUSH_LIT 25
  CALL_LIBRARY SetSystemString
  PUSH_LIT 6
  PUSH_LIT 26
  CALL_LIBRARY SetSystemString
  PUSH_LIT 7
  PUSH_LIT 27
  CALL_LIBRARY SetSystemString
  PUSH_LIT 8
  PUSH_LIT 28
  CALL_LIBRARY SetSystemString
  PUSH_LIT 9
  PUSH_LIT 29
  CALL_LIBRARY SetSystemString
  PUSH_LIT 10
  PUSH_LIT 30
  CALL_LIBRARY SetSystemString
  PUSH_LIT 11
  PUSH_LIT 31
  CALL_LIBRARY SetSystemString
  PUSH_LIT 12
  PUSH_LIT 32
  CALL_LIBRARY SetSystemString
  PUSH_LIT 13
  PUSH_LIT 33
  CALL_LIBRARY SetSystemString
  PUSH_LIT 14
  PUSH_LIT 34
  CALL_LIBRARY SetSystemString
  PUSH_LIT 15
  PUSH_LIT 35
  CALL_LIBRARY SetSystemString
  PUSH_LIT 16
  PUSH_LIT 36
  CALL_LIBRARY SetSystemString
  PUSH_LIT 17
  PUSH_LIT 37
  CALL_LIBRARY SetSystemString
  PUSH_LIT 18
  PUSH_LIT 38
  CALL_LIBRARY SetSystemString
  PUSH_LIT 19
  PUSH_LIT 39
  CALL_LIBRARY SetSystemString
# The pointer and its trailers.
  PUSH_LIT @cursor_film
  CALL_LIBRARY DeclareCursor
# ---- the inventories: the interface film; INV_1, the satchel
# (text 6), and INV_2, the pockets (text 7), each 3 x 2 from 2 x 2 up to 6 x 4 and
# holding up to 10; the key (1) and the map (2) in INV_1, the coin (3) in INV_2.
  PUSH_LIT @interface_film
  CALL_LIBRARY DeclareWindowFilm
# The harbour's lines are printed and spoken subtitled.
  PUSH_ONE
  CALL_LIBRARY Subtitles
  PUSH_LIT 6
  PUSH_LIT 10
  PUSH_LIT 2
  PUSH_LIT 2
  PUSH_LIT 3
  PUSH_LIT 2
  PUSH_LIT 6
  PUSH_LIT 4
  CALL_LIBRARY DeclareInventory1
  PUSH_LIT 7
  PUSH_LIT 10
  PUSH_LIT 2
  PUSH_LIT 2
  PUSH_LIT 3
  PUSH_LIT 2
  PUSH_LIT 6
  PUSH_LIT 4
  CALL_LIBRARY DeclareInventory2
  PUSH_ONE
  CALL_LIBRARY AddToInv1
  PUSH_LIT 2
  CALL_LIBRARY AddToInv1
  PUSH_LIT 3
  CALL_LIBRARY AddToInv2
# The conversation window: up to ten icons in its first row, its two permanent icons
# (4 and 5) at first; two rows high, the fewest its frame has side pieces for.
  PUSH_LIT -1
  PUSH_LIT 10
  PUSH_ONE
  PUSH_LIT 2
  PUSH_ONE
  PUSH_LIT 2
  PUSH_LIT 10
  PUSH_LIT 2
  CALL_LIBRARY DeclareConversationWindow
# ---- end of the inventories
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
