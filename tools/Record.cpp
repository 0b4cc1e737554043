// krx record: KRX_SETUP images as JSON and back, differences and the default record.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/RecordDiff.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupFields.h"
#include "sim/Nvram.h"
#include "sim/Text.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"
#include "tools/RecordJson.h"
#include "tools/ToolFiles.h"

namespace {

// Adds the command group that turns raw KRX_SETUP images into JSON and back, compares two of them
// and writes a default one. AddRecordCommand registers the subcommands; their options fill shared
// strings or a struct that the callback captures, and the work starts when CLI11 runs that
// callback. Input comes in through the Read helpers and images go out through WriteImage, while
// the record layout is left to the krx functions. Trouble ends the command through Fail, which
// does not return, so code after a check can count on it having passed.
[[noreturn]] void Fail(const std::string &Message) {
  FailCommand("record", Message);
}

std::vector<uint8_t> ReadImage(const std::string &Path) {
  return ReadToolFile("record", Path);
}

void WriteImage(const std::string &Path, const std::vector<uint8_t> &Image) {
  WriteToolFile("record", Path,
                std::string_view(reinterpret_cast<const char *>(Image.data()), Image.size()));
}

// Depends on Fail not returning, as the catch path has no value to give back. A parse error
// carries the path in front, so one from standard input starts with "-: ".
nlohmann::json ReadJson(const std::string &Path) {
  try {
    if (Path == "-") {
      return nlohmann::json::parse(std::cin);
    }
    const std::vector<uint8_t> Text = ReadToolFile("record", Path);
    return nlohmann::json::parse(Text.begin(), Text.end());
  } catch (const nlohmann::json::parse_error &Error) {
    Fail(Path + ": " + Error.what());
  }
}

// KRX_SETUP as stored in a variable-store file (krx boot --nvram).
std::vector<uint8_t> ReadNvramSetup(const std::string &Path) {
  // Declared outside the try so that the loaded store outlives it. After the load an empty
  // optional stands for a file that is not there, while other trouble arrives as BOARD_ERROR.
  std::optional<sim::VARIABLE_STORE> Store;
  try {
    Store = sim::LoadNvramFile(Path);
  } catch (const sim::BOARD_ERROR &Error) {
    Fail(Error.what());
  }
  if (!Store) {
    Fail("cannot read " + Path + ": No such file or directory");
  }
  const sim::VARIABLE *Setup = Store->Find(u"KRX_SETUP", KRX_SETUP_VARIABLE_GUID);
  if (Setup == nullptr) {
    Fail(Path + ": no KRX_SETUP variable");
  }
  return Setup->Data;
}

void AddDecode(CLI::App &Record) {
  auto *Decode = Record.add_subcommand("decode", "Print a KRX_SETUP image as JSON");
  // CLI11 keeps references to the option targets and fills them during parsing, after this
  // function has returned. The callback's copies of the shared pointers keep the strings alive
  // until then.
  auto Image = std::make_shared<std::string>();
  auto Nvram = std::make_shared<std::string>();
  auto *ImageOption = Decode->add_option("IMAGE", *Image, "Raw variable data (any length)");
  auto *NvramOption = Decode->add_option(
      "--nvram", *Nvram, "Decode the KRX_SETUP variable of a variable-store file instead");
  ImageOption->excludes(NvramOption);
  Decode->callback([Image, Nvram, ImageOption, NvramOption] {
    // The excludes above rules out giving both sources; this rules out giving neither, which CLI11
    // would let through because neither option is required.
    if (ImageOption->count() == 0 && NvramOption->count() == 0) {
      Fail("decode needs IMAGE or --nvram FILE");
    }
    std::vector<uint8_t> Data =
        NvramOption->count() != 0 ? ReadNvramSetup(*Nvram) : ReadImage(*Image);
    // A wrong size is a warning and not an error, since a short or long image can still be
    // decoded. It goes to stderr so that stdout holds nothing but the JSON.
    if (Data.size() != KRX_SETUP_DATA_SIZE) {
      std::cerr << "krx record: " << (NvramOption->count() != 0 ? "KRX_SETUP in " + *Nvram : *Image)
                << " is " << Data.size() << " bytes, not the " << KRX_SETUP_DATA_SIZE
                << " of the record; decoding what is there\n";
    }
    std::cout << krx::DecodeRecordImage(Data).dump(2) << "\n";
  });
}

struct ENCODE_COMMAND {
  std::string Json;
  std::string Output;
  bool AllowShort = false;
};

void RunEncode(const ENCODE_COMMAND &Command) {
  std::vector<uint8_t> Image;
  try {
    Image = krx::EncodeRecordImage(ReadJson(Command.Json));
  } catch (const krx::RECORD_JSON_ERROR &Error) {
    Fail(Error.what());
  }
  // An image longer than the record leaves no field missing and is written as it is. A shorter one
  // is refused by default, because a JSON document that ends early would otherwise give a
  // truncated image without a word.
  const std::vector<std::string> Missing = krx::FieldsPast(Image.size());
  if (!Missing.empty() && !Command.AllowShort) {
    const std::string Count =
        Image.empty()
            ? "gives none of the record's "
            : "leaves out or cuts " + std::to_string(Missing.size()) + " of the record's ";
    Fail("the record " + Count + std::to_string(SETUP_FIELD_COUNT) + " fields (" +
         sim::JoinFirst(Missing, 4) + "); --allow-short writes the " +
         std::to_string(Image.size()) + "-byte image it gives");
  }
  WriteImage(Command.Output, Image);
}

void AddEncode(CLI::App &Record) {
  auto *Encode = Record.add_subcommand(
      "encode",
      "Write a raw KRX_SETUP image from JSON: every field of the record, as krx record decode "
      "prints them");
  auto Command = std::make_shared<ENCODE_COMMAND>();
  Encode
      ->add_option("JSON", Command->Json, "Record as printed by krx record decode ('-' for stdin)")
      ->required();
  Encode->add_option("-o,--output", Command->Output, "Image file to write")->required();
  Encode->add_flag("--allow-short", Command->AllowShort,
                   "Write an image shorter than the record when the JSON ends early (the fields "
                   "it gives, in order, as krx record decode prints a short image)");
  Encode->callback([Command] { RunEncode(*Command); });
}

void AddDiff(CLI::App &Record) {
  auto *Diff = Record.add_subcommand(
      "diff",
      "Compare two raw KRX_SETUP images field by field (exit status, as diff(1): 0 same, 1 "
      "different, 2 trouble)");
  auto A = std::make_shared<std::string>();
  auto B = std::make_shared<std::string>();
  Diff->add_option("A", *A, "First image")->required();
  Diff->add_option("B", *B, "Second image")->required();
  Diff->callback([A, B] {
    auto Differences = krx::DiffRecordImages(ReadImage(*A), ReadImage(*B));
    for (const auto &Difference : Differences) {
      std::cout << krx::DifferenceText(Difference) << "\n";
    }
    // As diff(1): 1 when the images differ (2 is trouble).
    if (!Differences.empty()) {
      // Flushed before the exception leaves, so that the differences are out before the command
      // ends with a nonzero status.
      std::cout.flush();
      throw CLI::RuntimeError(1);
    }
  });
}

void AddDefaults(CLI::App &Record) {
  auto *Defaults = Record.add_subcommand(
      "defaults", "Write the default record: a zero-filled record after the defaults routine");
  auto Output = std::make_shared<std::string>();
  Defaults->add_option("-o,--output", *Output, "Image file to write")->required();
  Defaults->callback([Output] {
    // The braces zero the whole structure, so bytes the defaults routine does not set are written
    // as 0 and not as whatever was on the stack.
    KRX_SETUP_DATA Data{};
    LoadSetupDefaults(&Data);
    const auto *Bytes = reinterpret_cast<const uint8_t *>(&Data);
    WriteImage(*Output, std::vector<uint8_t>(Bytes, Bytes + sizeof(Data)));
  });
}

}  // namespace

void AddRecordCommand(CLI::App &App) {
  auto *Record = App.add_subcommand("record", "KRX_SETUP images: decode, encode, diff, defaults");
  Record->require_subcommand(1);
  AddDecode(*Record);
  AddEncode(*Record);
  AddDiff(*Record);
  AddDefaults(*Record);
}
