// Two threads taking turns at one piece of work: the jobs it leaves run in order, each on the
// thread it left; the streams keep every byte in order across the turns, report a failed
// write behind, and a whole conversion taking turns writes what one on a single thread does.
#include "convert/turn_taking.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/streamed_conversion.h"
#include "tests/conversion_helpers.h"

namespace tc {
namespace {

// The kernel's id of the running thread, asked anew each time: pthread_self() is declared
// const, so a compiler may keep its value across a pass that moves the work to a thread of
// its own: the very mistake that code running in the work must not make.
long currentThread() {
  return syscall(SYS_gettid);
}

TEST(TurnTakingTest, JobsRunInOrderOnTheThreadTheWorkLeft) {
  if (!TurnTaking::available()) GTEST_SKIP() << "the work cannot change threads in this build";
  struct Ran {
    int job;
    long thread;
  };
  constexpr int Jobs = 200;
  std::vector<long> leftFrom;
  std::vector<Ran> ran;  // only by the jobs, which run one at a time
  TurnTaking turns;
  turns.run([&] {
    for (int job = 0; job < Jobs; ++job) {
      leftFrom.push_back(currentThread());
      turns.pass([&ran, job] { ran.push_back({job, currentThread()}); });
    }
  });
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(Jobs));
  std::set<long> threads;
  for (int job = 0; job < Jobs; ++job) {
    EXPECT_EQ(ran[static_cast<std::size_t>(job)].job, job);
    EXPECT_EQ(ran[static_cast<std::size_t>(job)].thread, leftFrom[static_cast<std::size_t>(job)]);
    threads.insert(leftFrom[static_cast<std::size_t>(job)]);
  }
  EXPECT_EQ(threads.size(), 2u);
}

TEST(TurnTakingTest, SettleWaitsForEveryJobLeft) {
  if (!TurnTaking::available()) GTEST_SKIP() << "the work cannot change threads in this build";
  std::atomic<bool> done = false;
  bool seen = false;
  TurnTaking turns;
  turns.run([&] {
    turns.pass([&done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done = true;
    });
    turns.settle();
    seen = done;
  });
  EXPECT_TRUE(seen);
}

// Bytes that differ from one place to the next, so that any reordering shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t at = 0; at < size; ++at)
    bytes[at] = static_cast<char>((at * 131 + at / 4093) % 251);
  return bytes;
}

// Copies the input through reader and writer taking turns at every refill.
void copyTakingTurns(MemoryInputFile& in, OutputFile& out, FileErrorLatch& latch) {
  ByteReader reader(in, latch, "in", 4096);
  ByteWriter writer(out, latch, "out");
  TurnTaking turns;
  reader.takeTurns(turns, writer);
  turns.run([&] {
    for (auto window = reader.window(); !window.empty(); window = reader.window()) {
      writer.write(window.first(window.size() / 2));
      writer.write(window.subspan(window.size() / 2));
      reader.skip(window.size());
    }
    writer.flush();
  });
  reader.stopTurns();
}

TEST(TurnTakingTest, StreamsKeepEveryByteInOrder) {
  if (!TurnTaking::available()) GTEST_SKIP() << "the work cannot change threads in this build";
  const std::string input = patterned(1'000'003);
  // Whole reads, and reads of odd sizes that end turns anywhere in a buffer.
  for (std::size_t pieceSize : {0, 777}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    MemoryInputFile in(input, pieceSize);
    MemoryOutputFile out;
    FileErrorLatch latch;
    copyTakingTurns(in, out, latch);
    EXPECT_FALSE(latch.isSet());
    EXPECT_EQ(out.bytes(), input);
  }
}

TEST(TurnTakingTest, AFailedWriteBehindIsReportedAndNothingFollowsIt) {
  if (!TurnTaking::available()) GTEST_SKIP() << "the work cannot change threads in this build";
  const std::string input = patterned(200'000);
  MemoryInputFile in(input);
  MemoryOutputFile out({}, 50'000);
  FileErrorLatch latch;
  copyTakingTurns(in, out, latch);
  ASSERT_TRUE(latch.isSet());
  EXPECT_EQ(latch.error()->code, ENOSPC);
  EXPECT_EQ(latch.error()->path, "out");
  EXPECT_EQ(out.bytes(), input.substr(0, out.bytes().size()));
  EXPECT_LE(out.bytes().size(), 50'000u);
}

TEST(TurnTakingTest, AConversionOverManyBuffersWritesWhatOneThreadWrites) {
  // Lines of a text table, some as written and some not, over several input buffers.
  std::string text = "Name      |Age|\r\n\r\n";
  for (int line = 0; text.size() < 3 * StreamBufferSize + 12'345; ++line) {
    text += line % 7 == 0 ? "Short|1\r\n" : "Ivan Petro  42 \r\n";
  }
  const testing::Converted alone = testing::textToBinary(text, TableKind::Database);
  ASSERT_FALSE(alone.result.has_value());
  MemoryInputFile in(text);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in");
  ConversionResult refused = convertStreamed(reader, out, latch, "out", false, TableKind::Database);
  EXPECT_FALSE(refused.has_value());
  EXPECT_FALSE(latch.isSet());
  EXPECT_EQ(out.bytes(), alone.bytes);
}

}  // namespace
}  // namespace tc
