#pragma once
// The banned-word table of the name entry: an ordered list of case-sensitive substrings (UTF-8),
// read once from the built-in text resource "Settings/NgWord" (one entry a line; lines that start
// with "# " and empty lines are notes, since no entry holds a space). No instance does anything. Main thread.
#include <string>
#include <vector>

#include "app/frame/cBehaviourEx.h"

class cNgWord : public cBehaviourEx {
  ZEFRA_OBJECT(cNgWord)

  static constexpr std::string_view RESOURCE = "Settings/NgWord";
  // The entries in file order; empty when the resource is missing (logged once).
  static const std::vector<std::string>& ngWord();
  // The entries of a table text, as ngWord reads them.
  static std::vector<std::string> Parse(std::string_view text);
};

// Empty hooks kept for the scene data; the check itself is cSceneHome::NameInputCheck.
class NameInputCheck : public cBehaviourEx {
  ZEFRA_OBJECT(NameInputCheck)
};
