#pragma once

// Texts and image numbers of the interchange tree (file, groups, messages) and of the message
// structure tree (the working tree of one message), as the viewers show them.

#include <string>

namespace velmora::message {

class tClonedMessageEntry;

// Node levels of the interchange tree.
enum tInterchangeTreeLevel { itlInterchange = 0, itlGroup = 1, itlMessage = 2 };

// Interchange 0/1/2, group 3/4/5, message 6/7/8: the first without marks, then valid, invalid.
int InterchangeTreeImage(tInterchangeTreeLevel level, bool valid, bool Mark);

// The root and the sections by their Description; every other node by its Name (a VDA group
// by its entry's description) with " [", M or C, the maximum above 1, and "]": "SG2 [C99]".
std::string MessageTreeText(const tClonedMessageEntry& node, bool isVDA);

// 6 root, 9 section, 15/12 mandatory/conditional group, 21/18 mandatory/conditional segment;
// with Mark, + 2 when the node has errors, else + 1 when it has rows.
int MessageTreeImage(const tClonedMessageEntry& node, bool Mark);

}  // namespace velmora::message
