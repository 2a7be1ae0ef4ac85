/*
 * Keeps damagers and damaged objects in one linked list per group and tests the groups against
 * each other. Constructors link an object at the head of its list, inactive, and destructors
 * unlink it. oeJudgeDamage announces the round with BeginJudge, runs the group pairs and closes
 * with EndJudge; inactive members are passed over.
 */
#include "engine/ONDamage.h"

#include "engine/OruEngine.h"

ONDamager* ONDamager::groupHead[DAMAGER_GROUP_COUNT];
ONDamaged* ONDamaged::groupHead[DAMAGED_GROUP_COUNT];

// The group indexes groupHead unchecked, so it must lie in 0 to DAMAGER_GROUP_COUNT - 1.
ONDamager::ONDamager(int group_) {
    group = group_;
    active = false;
    prev = nullptr;
    next = groupHead[group];
    groupHead[group] = this;
    if (next != nullptr) next->prev = this;
    pos = OCVector(0, 0, 0);
    radius = 0;
    vel = OCVector(0, 0, 0);
    power = 0;
}

ONDamager::~ONDamager() {
    if (next != nullptr) next->prev = prev;
    if (prev != nullptr)
        prev->next = next;
    else
        groupHead[group] = next;
}

// Resets only the heads; members keep their links. One destroyed later would write its old
// neighbor back as a head, so clear only when no members remain to be destroyed.
void ONDamager::ClearLists() {
    for (auto& h : groupHead) h = nullptr;
}

ONDamaged::ONDamaged(int group_) {
    group = group_;
    active = false;
    prev = nullptr;
    next = groupHead[group];
    groupHead[group] = this;
    if (next != nullptr) next->prev = this;
}

ONDamaged::~ONDamaged() {
    if (next != nullptr) next->prev = prev;
    if (prev != nullptr)
        prev->next = next;
    else
        groupHead[group] = next;
}

void ONDamaged::ClearLists() {
    for (auto& h : groupHead) h = nullptr;
}

namespace {

// Calls `fn` on every active member of every group, damagers first.
template <class Fn>
void eachActive(Fn fn) {
    for (int g = 0; g < DAMAGER_GROUP_COUNT; ++g)
        for (ONDamager* s = ONDamager::groupHead[g]; s != nullptr;) {
            ONDamager* n = s;
            if (n->active) fn(n);
            // The link is read after fn returns, so fn must not delete the member it receives.
            s = n->next;
        }
    for (int g = 0; g < DAMAGED_GROUP_COUNT; ++g)
        for (ONDamaged* d = ONDamaged::groupHead[g]; d != nullptr;) {
            ONDamaged* n = d;
            if (n->active) fn(n);
            d = n->next;
        }
}

// A damager gets one OnHit for each damaged member whose HitTest accepts it, so a single round can
// hit several.
void testPair(int damagerGroup, int damagedGroup) {
    for (ONDamager* s = ONDamager::groupHead[damagerGroup]; s != nullptr; s = s->next) {
        if (!s->active) continue;
        for (ONDamaged* d = ONDamaged::groupHead[damagedGroup]; d != nullptr; d = d->next)
            if (d->active && d->HitTest(s)) s->OnHit();
    }
}

}  // namespace

void OruEngine::oeJudgeDamage() {
    eachActive([](auto* m) { m->BeginJudge(); });
    testPair(DAMAGER_PLAYER, DAMAGED_ENEMY);
    testPair(DAMAGER_ENEMY, DAMAGED_PLAYER);
    testPair(DAMAGER_PLAYER, DAMAGED_OTHER);
    testPair(DAMAGER_ENEMY, DAMAGED_OTHER);
    eachActive([](auto* m) { m->EndJudge(); });
}
