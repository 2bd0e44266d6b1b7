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

TEST(DbErrors, FailuresCarryTheirKind) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  ASSERT_TRUE(init_db(path).has_value());
  auto db = open_db(path);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(exec(db->get(), "INSERT INTO projects(id,name) VALUES(1,'a'),(2,'b')").has_value());

  auto taken = try_execute(db->get(), "UPDATE projects SET name=?1 WHERE id=?2", {std::string("a"), std::int64_t{2}});
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().kind, DbFailure::unique);
  EXPECT_EQ(taken.error().code, SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EQ(taken.error().text, "UNIQUE constraint failed: projects.name");
  auto same_key = try_exec(db->get(), "INSERT INTO projects(id,name) VALUES(1,'c')");
  ASSERT_FALSE(same_key.has_value());
  EXPECT_EQ(same_key.error().kind, DbFailure::unique);

  auto syntax = try_exec(db->get(), "SELEC 1");
  ASSERT_FALSE(syntax.has_value());
  EXPECT_EQ(syntax.error().kind, DbFailure::other);
  auto parameters = try_execute(db->get(), "SELECT ?1", {});
  ASSERT_FALSE(parameters.has_value());
  EXPECT_EQ(parameters.error().kind, DbFailure::other);
  EXPECT_EQ(parameters.error().text, "Wrong number of parameters passed to query. Got 0, needed 1");

  // Another connection holds the write lock and this one does not wait.
  ASSERT_TRUE(exec(db->get(), "BEGIN IMMEDIATE").has_value());
  auto other = open_db(path);
  ASSERT_TRUE(other.has_value());
  sqlite3_busy_timeout(other->get(), 0);
  auto busy = try_exec(other->get(), "BEGIN IMMEDIATE");
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error().kind, DbFailure::busy);
  EXPECT_EQ(busy.error().text, "database is locked");
  ASSERT_TRUE(exec(db->get(), "ROLLBACK").has_value());
}

}  // namespace
}  // namespace kemrit::store
