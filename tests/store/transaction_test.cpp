// Changes that read before they write must wait for another writer rather than
// fail with "database is locked" once that writer commits.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "store/db.h"
#include "store/libraries.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using testing::query_text;
using testing::raw_sql;
using testing::TempDir;

TEST(WriteTransactions, WaitForAnotherWriterInsteadOfFailing) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  ASSERT_TRUE(init_db(path).has_value());
  raw_sql(path,
          "INSERT INTO libraries VALUES('x','X','MIT','',2);"
          "INSERT INTO icons(id,library,name,body,width,height) VALUES"
          " (1,'x','home','',24,24),(2,'x','star','',24,24);");

  // Another process's write: it holds the write lock for a while and then
  // commits a change, so a snapshot taken before that commit is stale.
  std::promise<void> locked;
  std::thread writer([&] {
    auto db = open_db(path);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(exec(db->get(), "BEGIN IMMEDIATE").has_value());
    ASSERT_TRUE(exec(db->get(), "UPDATE icons SET favorite=1 WHERE id=2").has_value());
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(exec(db->get(), "COMMIT").has_value());
  });
  locked.get_future().wait();

  const auto aliases = set_icon_aliases_job(path, 1, {"casa"});
  writer.join();
  ASSERT_TRUE(aliases.has_value()) << aliases.error();
  EXPECT_EQ(query_text(path, "SELECT library, name, label FROM icon_aliases"), "x|home|casa\n");
  EXPECT_EQ(query_text(path, "SELECT favorite FROM icons WHERE id=2"), "1\n");
}

}  // namespace
}  // namespace kemrit::store
