// The first state of a game card's button, from the library.
#include "dbfixture.h"
#include "utils/apputil2.h"

namespace {

class GameButtonStateTest : public DbTest {};

// Type 1 rows follow installed (id 10 gives 5, id 11 gives 1). The type 2 row gives 5 though it is
// not installed. Id 0 gives 5, and an id missing from the library gives 1.
TEST_F(GameButtonStateTest, LaunchForInstalledOrImportedGamesElseGet)
{
    ASSERT_TRUE(DbUtil::init());
    const struct {
        int64_t id;
        int32_t type;
        bool installed;
    } rows[] = {{10, 1, true}, {11, 1, false}, {12, 2, false}};
    for (const auto &r : rows) {
        db::Game g;
        g.id = r.id;
        g.type = r.type;
        g.installed = r.installed;
        ASSERT_TRUE(DbUtil::replace(g));
    }
    const struct {
        std::uint64_t id;
        int state;
    } cases[] = {{0, 5}, {10, 5}, {11, 1}, {12, 5}, {99, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(AppUtil2::gameButtonState(c.id), c.state) << c.id;
}

} // namespace
