// The harness's started driver, started at construction, with what the tests read of it: the
// stored KRX_SETUP, the working record and the registered package list.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/Private.h"
#include "harness/DriverHarness.h"
#include "pagereaders/IfrDecode.h"
#include "settings/SetupData.h"
#include "sim/HiiDatabase.h"
#include "sim/Sim.h"

namespace drivertest {

inline sim::BOARD Board(const std::string &Name) {
  auto Found = sim::FindBuiltinBoard(Name);
  EXPECT_TRUE(Found.has_value()) << Name;
  return Found.value_or(sim::BOARD{});
}

struct BOOTED_DRIVER : sim::STARTED_DRIVER {
  explicit BOOTED_DRIVER(sim::BOARD B) : sim::STARTED_DRIVER(std::move(B)) { Start(); }
  explicit BOOTED_DRIVER(const std::string &Name) : BOOTED_DRIVER(Board(Name)) {}

  sim::VARIABLE *StoredVariable() {
    return P->Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  }
  // The stored record (first 1020 bytes), for reading and changing fields. A missing or
  // short value fails the test and stands as an empty record instead of being read past.
  KRX_SETUP_DATA &Stored() {
    sim::VARIABLE *V = StoredVariable();
    if (V == nullptr || V->Data.size() < KRX_SETUP_DATA_SIZE) {
      ADD_FAILURE() << "KRX_SETUP is " << (V == nullptr ? "missing" : "short");
      Missing = KRX_SETUP_DATA{};
      return Missing;
    }
    return *reinterpret_cast<KRX_SETUP_DATA *>(V->Data.data());
  }
  KRX_SETUP_DATA &Working() { return *reinterpret_cast<KRX_SETUP_DATA *>(Private->SetupBuffer); }
  sim::HII_DATABASE &Database() { return *P->FindModule<sim::HII_DATABASE>(); }

  // The registered form package as the database holds it now.
  std::vector<uint8_t> FormPackage() {
    auto Forms = Database().PackagesOfType(Private->HiiHandle, EFI_HII_PACKAGE_FORMS);
    EXPECT_EQ(Forms.size(), 1u);
    return Forms.empty() ? std::vector<uint8_t>() : Forms[0];
  }

  KRX_SETUP_DATA Missing{};
};

}  // namespace drivertest
