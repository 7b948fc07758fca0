// Which simulated boards exist when none have been made yet. The text comes
// from ZAV_SIMBOARD_CONFIG (a file path, or the text itself), else from the
// file $XDG_CONFIG_HOME/Zav/simboard.conf, else one board of the default model.
//
// Text: one board entry per line or ';'-separated; '#' starts a comment.
//   <model> [serial=<1-8 chars>] [count=<n>] [pci=DB07]
// <model> is whatever the model resolver knows (the SDK takes model names and
// device IDs); "none" alone means no boards at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "simboard/ZAVSimBoardModel.h"

class ZAVSimBoardConfig {
public:
  // Turns a model word into the board's facts; false with a message when unknown.
  using Resolver = std::function<bool(const std::string& token, ZAVSimBoardModel* model, std::string* error)>;

  // Process-wide resolver and default model word, installed by the layer that
  // knows the models (the SDK). Without one, model words are refused.
  static void SetResolver(Resolver resolver, const std::string& defaultModel);
  static bool HasResolver();
  static bool Resolve(const std::string& token, ZAVSimBoardModel* model, std::string* error);

  // Parses configuration text into board models (serials left 0 where the
  // text names none; the registry numbers them).
  static bool Parse(const std::string& text, std::vector<ZAVSimBoardModel>* boards, std::string* error);
  // The configuration in force (environment, file or default).
  static bool Load(std::vector<ZAVSimBoardModel>* boards, std::string* error, std::string* source = nullptr);
  static bool ValidSerial(const std::string& serial);
  // Configuration text as a message may quote it: control bytes (C0, DEL and
  // the UTF-8 forms of C1) and the backslash written as \xHH and \\, so a
  // word from a file can never drive the terminal that shows the message.
  static std::string Printable(const std::string& text);
};
