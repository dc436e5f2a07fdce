// inspect store STORE OPS...: applies profile operations to a store file on
// the manual clock and prints what each changes, then every key.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Inspect.h"
#include "eng/Director.h"
#include "eng/RenderView.h"
#include "eng/UserStore.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/Tools.h"

namespace inspect {
namespace {

// Seven days, or 604800 seconds. As advance() runs one frame per second, this is also the largest
// number of frames one operation can cost.
constexpr int kMaxAdvanceSeconds = 7 * 24 * 3600;

using Entries = std::map<std::string, eng::UserStore::RawEntry>;

// One parsed operation. Parsing only builds these; runStore later calls run in order, echoes text,
// and marks the operation as refused when run returns false.
struct Op {
    std::string text;
    std::function<bool()> run;
    // Optional extra output, called right after run and before the changed keys are printed. Most
    // operations leave it empty.
    std::function<void(std::ostream&)> report = nullptr;
};

// Turns the numeric type of a raw store entry into a word; an unlisted number prints as "?" rather
// than failing.
const char* typeName(int type) {
    switch (type) {
    case 1: return "bool";
    case 2: return "int";
    case 3: return "float";
    case 4: return "double";
    case 5: return "string";
    default: return "?";
    }
}

void printEntry(std::ostream& out, const std::string& key, const eng::UserStore::RawEntry& e) {
    out << key << " " << typeName(e.type) << " \"" << e.text << "\"\n";
}

// Prints new and altered keys first, then the removed ones, each group in key order because both
// are maps. From {a=1, b=2} to {a=1, c=3} it prints c with its value and then "b removed"; a is
// left out.
void printChanges(std::ostream& out, const Entries& before, const Entries& after) {
    for (const auto& e : after) {
        auto it = before.find(e.first);
        if (it != before.end() && it->second == e.second) continue;
        out << "  ";
        printEntry(out, e.first, e.second);
    }
    for (const auto& e : before)
        if (!after.count(e.first)) out << "  " << e.first << " removed\n";
}

// The start-up's gift to a new player.
bool newPlayer() {
    UserManager* m = UserManager::getInstance();
    // The flag is cleared below, so a second new-player in the same run is refused and gives
    // nothing.
    if (!m->getUserRef()->isNewPlayer()) return false;
    m->addItem(0, 100);
    m->setNewPlayer(false);
    m->setFirstEnterGameDay(qk::Tools::getDays());
    UserExtendRef* extend = m->getUserExtendRef();
    extend->setFirstPay(false);
    extend->setFirstRevive(false);
    extend->setFirstUseProp(false);
    extend->setFirstGoldNotEnough(false);
    return true;
}

// Time passes in frames of one second instead of one long jump, so "advance 90" runs 90 frames and
// per-frame updates see every second. Zero runs no frame, and the result is true either way.
bool advance(int seconds) {
    for (int i = 0; i < seconds; ++i) eng::Director::instance()->runFrame(1.0f);
    return true;
}

// Reads the ops; false with a line on err when one is unknown or malformed.
bool parseOps(const std::vector<std::string>& args, std::vector<Op>& ops, std::ostream& err) {
    // Starts at 1 because args[0] is the store file. The index also moves inside the loop body,
    // whenever an operation takes a number.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& name = args[i];
        int a = 0, b = 0;
        // Consumes the next argument as a number, and fails if there is none or it does not parse.
        // It stands after the name test in each condition, so arguments are taken only for the
        // operation that matched. A failure falls through to the error branch, which still prints
        // the operation's name.
        auto number = [&](int& out) { return i + 1 < args.size() && parseInt(args[++i], out); };
        if (name == "new-player") {
            ops.push_back({name, newPlayer});
        } else if (name == "daily-reset") {
            ops.push_back({name, [] { return UserManager::getInstance()->checkDailyReset(); }});
        } else if (name == "spend-life") {
            ops.push_back({name, [] { return UserManager::getInstance()->addEnergy(-1, true); }});
        } else if ((name == "gold" || name == "spend-gold") && number(a)) {
            // Spending is adding a negative amount: "spend-gold 50" calls addGolds(-50), while the
            // echoed text keeps the 50 as typed.
            const int amount = name == "gold" ? a : -a;
            ops.push_back({name + " " + std::to_string(a), [amount] { return UserManager::getInstance()->addGolds(amount); }});
        } else if (name == "item" && number(a) && number(b)) {
            ops.push_back({name + " " + std::to_string(a) + " " + std::to_string(b),
                           [a, b] { return UserManager::getInstance()->addItem(a, b); }});
        } else if (name == "use" && number(a)) {
            ops.push_back({name + " " + std::to_string(a), [a] {
                               TimeLimitPropSystem* timed = TimeLimitPropSystem::getInstance();
                               // Whether the use took effect is judged by the count for this type,
                               // read before and after; if it has not dropped, the operation
                               // prints as refused.
                               const int before = timed->getPropCountWithType(a);
                               timed->useProp(a);
                               return timed->getPropCountWithType(a) < before;
                           }});
        } else if (name == "count" && number(a)) {
            // Shared between the two lambdas below: run stores the count and report prints it. A
            // local variable would be gone by then, since both are called after parsing has
            // returned.
            auto counted = std::make_shared<int>(0);
            ops.push_back({name + " " + std::to_string(a),
                           [a, counted] {
                               *counted = TimeLimitPropSystem::getInstance()->getPropCountWithType(a);
                               return true;
                           },
                           [counted](std::ostream& out) { out << "  timed records: " << *counted << "\n"; }});
        } else if (name == "advance" && number(a) && a >= 0 && a <= kMaxAdvanceSeconds) {
            // The range is part of the condition, so a negative or too long time is reported as a
            // bad operation.
            ops.push_back({name + " " + std::to_string(a), [a] { return advance(a); }});
        } else {
            err << "inspect store: bad operation at " << name << "\n";
            return false;
        }
    }
    return true;
}

int runStore(Context& context) {
    if (context.args.empty()) {
        context.err << "inspect store: no store file\n";
        return 2;
    }
    std::vector<Op> ops;
    // All operations are parsed before the store is opened, so a mistake in the last one leaves
    // the file untouched by the earlier ones.
    if (!parseOps(context.args, ops, context.err)) return 2;
    Session session;
    std::string error;
    if (!session.start(context.sessionOptions(), error)) {
        context.err << "inspect: " << error << "\n";
        return 2;
    }
    eng::UserStore* store = eng::UserStore::instance();
    // Must come before the three loads below, which fill the managers from this store.
    if (!store->open(context.args[0])) {
        context.err << "inspect store: cannot open " << context.args[0] << "\n";
        return 1;
    }
    UserManager::getInstance()->load();
    TimeLimitPropSystem::getInstance()->load();
    GameData::getInstance()->loadAll();

    context.out << "clock " << qk::Tools::currentTime() << "\n";
    // Taken after loading, so anything the loads themselves write is not counted as a change made
    // by the first operation.
    Entries before = store->rawEntriesForTests();
    for (const Op& op : ops) {
        // The clock is read after the operation has run, so the line for "advance 60" shows the
        // time it arrived at.
        const bool done = op.run();
        context.out << "> " << op.text << (done ? "" : " (refused)") << " at " << qk::Tools::currentTime() << "\n";
        if (op.report) op.report(context.out);
        Entries after = store->rawEntriesForTests();
        printChanges(context.out, before, after);
        // Makes this state the baseline for the next operation. After the last one it holds the
        // final entries, which the key list below prints.
        before = std::move(after);
    }
    context.out << "keys:\n";
    for (const auto& e : before) printEntry(context.out, e.first, e.second);

    GameData::destroyInstance();
    UserManager::destroyInstance();
    TimeLimitPropSystem::destroyInstance();
    return 0;
}

// The command is registered as a side effect of initialising this constant.
const bool kRegistered = registerCommand(
    {"store",
     "STORE OPS...: applies operations to a store file on the manual clock (new-player, gold N, spend-gold N, "
     "spend-life, item ID COUNT, advance SECONDS, daily-reset, use TYPE and count TYPE of the timed boosters) and prints the keys each changes, then every key",
     runStore});

} // namespace
} // namespace inspect
