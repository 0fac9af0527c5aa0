/*
 * Pins how errno values become report codes, and how a failure thrown by CheckIo is formatted as a
 * fixed-width line.
 */
#include "console/io_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cctype>

namespace keldoran {
namespace {

TEST(IoCheckTest, SystemErrorsMapOntoReportCodes) {
  // Several errors may share a code, as EACCES, EPERM and EROFS share 5; EIO and EBADF keep their
  // errno value.
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},  {EPERM, 5}, {EROFS, 5},
      {EISDIR, 5},   {ENOSPC, 101}, {EDQUOT, 101}, {EIO, EIO},   {EBADF, EBADF},
  };
  for (auto [error, code] : cases) EXPECT_EQ(MapErrno(error), code) << error;
}

TEST(IoCheckTest, TheReportHasThreeDigitsAndAFixedLocationPerCallSite) {
  // Both calls run the same CheckIo line, so their locations must match; if nothing is thrown,
  // code 0 fails the check for 2.
  auto fail = [] {
    try {
      CheckIo(ENOENT);
    } catch (const IoFailure& failure) {
      return failure;
    }
    return IoFailure{0, 0};
  };
  IoFailure first = fail();
  IoFailure second = fail();
  EXPECT_EQ(first.code, 2);
  EXPECT_EQ(first.location, second.location);
  std::string report = FormatRuntimeError(first);
  // 21 characters of prefix, 4 + 1 + 4 of location and the full stop make 31; stopping here keeps
  // the indexes below in range.
  ASSERT_EQ(report.size(), 31u) << report;
  EXPECT_EQ(report.substr(0, 21), "Runtime error 002 at ");
  for (std::size_t i : {21u, 22u, 23u, 24u, 26u, 27u, 28u, 29u}) {
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(report[i])) && !std::islower(report[i])) << report;
  }
  EXPECT_EQ(report.substr(25, 1), ":");
  EXPECT_EQ(report.back(), '.');
  EXPECT_EQ(FormatRuntimeError(IoFailure{101, 0x00AB12CDu}), "Runtime error 101 at 00AB:12CD.");
  EXPECT_NO_THROW(CheckIo(0));
}

}  // namespace
}  // namespace keldoran
