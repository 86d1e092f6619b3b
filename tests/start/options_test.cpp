/*
 * Feeds command lines to start::parse and compares what comes back with tables of expected
 * results. Each row goes through the local parse helper, which builds an argv as main would get it
 * and returns the verdict, the options and the error text together. The tests cover the action and
 * machine chosen, the exact error texts, and the scaling asked for. Every row starts from fresh
 * options, so none depends on the one before.
 */
#include "start/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using start::Action;
using start::Machine;

struct Parsed {
  bool ok;
  start::Options options;
  std::string error;
};

// Takes the arguments by value because it adds the program's name in front and hands out writable
// pointers into the strings.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "gorvel");
  std::vector<char*> argv;
  // The pointers are collected only after the insert, which may move the strings and leave earlier
  // pointers dangling.
  for (auto& a : args) argv.push_back(a.data());
  // The closing null is not counted in argc: for "--window" alone argc is 2 and argv holds three
  // pointers.
  argv.push_back(nullptr);
  Parsed p;
  p.ok = start::parse(static_cast<int>(args.size()), argv.data(), p.options, p.error);
  return p;
}

TEST(Options, WhatEachCommandLineAsksFor) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    Machine machine;
  } cases[] = {
      {{}, Action::kPlay, Machine::kAuto},
      {{"-h"}, Action::kHelp, Machine::kAuto},
      {{"--help"}, Action::kHelp, Machine::kAuto},
      {{"-v"}, Action::kVersion, Machine::kAuto},
      {{"--version"}, Action::kVersion, Machine::kAuto},
      {{"--scores"}, Action::kScores, Machine::kAuto},
      {{"--window"}, Action::kPlay, Machine::kWindow},
      {{"--terminal"}, Action::kPlay, Machine::kTerminal},
      // Of the machines the last counts, of the actions the first.
      {{"--window", "--terminal"}, Action::kPlay, Machine::kTerminal},
      {{"--terminal", "--window"}, Action::kPlay, Machine::kWindow},
      {{"--version", "--help"}, Action::kVersion, Machine::kAuto},
      {{"--scores", "-h"}, Action::kScores, Machine::kAuto},
      {{"--window", "--help"}, Action::kHelp, Machine::kWindow},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += " " + a;
    Parsed p = parse(c.args);
    EXPECT_TRUE(p.ok) << "gorvel" << line << ": " << p.error;
    EXPECT_EQ(p.options.action, c.action) << "gorvel" << line;
    EXPECT_EQ(p.options.machine, c.machine) << "gorvel" << line;
  }
}

// A dash with something after it makes an unknown option; a lone dash, an empty string or a plain
// word is an unexpected argument. The word after --scale is taken as its value, so 'big' gets a
// message of its own.
TEST(Options, AnythingElseIsOneLineNamingItAndTheHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'; see 'gorvel --help'"},
      {{"-x"}, "unknown option '-x'; see 'gorvel --help'"},
      {{"-hv"}, "unknown option '-hv'; see 'gorvel --help'"},
      {{"--help=all"}, "unknown option '--help=all'; see 'gorvel --help'"},
      {{"--Help"}, "unknown option '--Help'; see 'gorvel --help'"},
      {{"--"}, "unknown option '--'; see 'gorvel --help'"},
      {{"16"}, "unexpected argument '16'; see 'gorvel --help'"},
      {{"-"}, "unexpected argument '-'; see 'gorvel --help'"},
      {{""}, "unexpected argument ''; see 'gorvel --help'"},
      // Every argument is looked at before any is acted on: an error after --help still counts.
      {{"--help", "--bogus"}, "unknown option '--bogus'; see 'gorvel --help'"},
      {{"--window", "extra"}, "unexpected argument 'extra'; see 'gorvel --help'"},
      {{"--scale", "big"}, "--scale takes whole or sharp, not 'big'"},
      {{"--scale"}, "--scale needs a value; see 'gorvel --help'"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_EQ(p.error, c.error);
    // The match above is already exact, so this also holds the table's own texts to one line.
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

// The last --scale counts, in either spelling: whole followed by sharp gives false. Its place
// before or after --window makes no difference.
TEST(Options, TheWindowFillsItselfUnlessWholeScalingIsAsked) {
  struct Case {
    std::vector<std::string> args;
    bool whole;
  } cases[] = {
      {{"--window"}, false},
      {{"--window", "--scale", "whole"}, true},
      {{"--scale=whole", "--window"}, true},
      {{"--scale", "whole", "--scale=sharp"}, false},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    // Stops the test here, as the options of a refused command line say nothing about scaling.
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.whole_scale, c.whole) << c.args.size();
  }
}

}  // namespace
