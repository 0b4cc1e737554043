// The krx subcommands. Each lives in its own file and adds itself to the program with one
// registration function, called from tools/Main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include "tools/StoreFileCalls.h"

// krx boards: the built-in boards.
void AddBoardsCommand(CLI::App &App);
// krx boot: the driver's start on a board.
void AddBootCommand(CLI::App &App);
// krx record: KRX_SETUP images as JSON, differences, the default record.
void AddRecordCommand(CLI::App &App);
// krx sim: a scripted setup-browser session on a board.
void AddSimCommand(CLI::App &App);
// krx ifr: the form package as an opcode listing.
void AddIfrCommand(CLI::App &App);
// krx page: the setup page as a user sees it after the start on a board.
void AddPageCommand(CLI::App &App);
// krx strings: the string package.
void AddStringsCommand(CLI::App &App);
// krx settings: KRX_SETUP in an efivarfs folder, an OVMF variable store or a variable file,
// read and changed question by question, through Calls.
void AddSettingsCommand(CLI::App &App, krx::STORE_FILE_CALLS &Calls = krx::SystemStoreCalls());
// krx sweep: the fault sweep over every entry point, as a table.
void AddSweepCommand(CLI::App &App);
// krx handlers: the start and each configuration-access handler once.
void AddHandlersCommand(CLI::App &App);
// krx tokens: the configuration tokens a save can write, by setting.
void AddTokensCommand(CLI::App &App);
