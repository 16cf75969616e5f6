/* Recipes: keys for the sort's scan written as one line of text, which scanbench's search
   prints and a test or a benchmark rebuilds exactly. A recipe names a family of ScanFamilies.h
   and a list of changes; with a direction and a case mode it is made of real keys (longs,
   floats, texts with bytes) ranked by the library's own ranking and views. */
#ifndef ZORBEL_TESTS_SCAN_RECIPES_H
#define ZORBEL_TESTS_SCAN_RECIPES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "HostRecords.h"
#include "ScanFamilies.h"
#include "KeyComparison.h"
#include "RankingArea.h"
#include "SortKeys.h"
#include "SortRank.h"
#include "SortViews.h"

namespace scanfam {

/* One change of a recipe's keys: Kind 0 sets the key at At to Key; Kind 1 reverses the run
   from At, Length keys long (cut at the end). */
struct Change {
    uint32_t Kind;
    uint32_t At, Length;
    Abstract Key;
};

/* A family (mix, cores, order, count, values, seed) and its changes. Real: the keys are
   values and texts with bytes, sorted Descending or not, with NoCase or not, and CasePercent
   of the texts with letters of a random case of their own; otherwise they are the abstract
   keys of ScanFamilies.h's Rank, ascending and case-sensitive (the recipes of the earlier
   search, which name no direction and no case mode). */
struct Recipe {
    int MixIndex = 0;
    int Layout = 0, How = 0;
    uint32_t Count = 0, Distinct = 0, Seed = 0;
    bool Real = false, Descending = false, NoCase = false;
    uint32_t CasePercent = 0;
    int Base = 0;      /* 0: the family; else a set of real keys built against a mechanism (BaseKeys) */
    bool Rows = false; /* real keys in the first column of rows of ten, through the library */
    std::vector<Change> Changes;
};

constexpr int MixCount = sizeof Mixes / sizeof Mixes[0];

/* The sets of real keys a recipe may start from instead of a family (BaseKeys). */
inline const char* const BaseNames[] = {"a family", "the group repair's trap, floats",
                                        "the group repair's trap, numeric texts beside longs",
                                        "a mostly sorted column, half its numbers as text",
                                        "words and one cluster just over the replay limit",
                                        "words and clusters at the replay limit"};
constexpr uint32_t BaseCount = sizeof BaseNames / sizeof BaseNames[0];
constexpr int LayoutCount = sizeof CoreNames / sizeof CoreNames[0];
constexpr int OrderCount = sizeof OrderNames / sizeof OrderNames[0];

/* Recipes the search found (at 16,384 keys; the last at 4,096), which scanbench keeps as benchmark families. */
inline const char* const FoundRecipes[] = {
    "mix=0 cores=1 order=2 n=16384 values=260 seed=1871041077 set:2459=3/11788/00",
    "mix=2 cores=2 order=5 n=16384 values=264 seed=1481037984 set:8989=2/59/00 set:1693=2/25/00 "
    "set:15794=1/342/01 set:6494=3/361/01 rev:16021+3684",
    "mix=3 cores=0 order=4 n=16384 values=431 seed=330565130 desc=1 nc=1 case=0 set:15673=2/2238/00/0/0 "
    "set:10084=2/179/00/0/0",
    /* the search through the library (20 minutes): the group repair's trap with a key without
       value and a numeric text set among it, without regard to case */
    "mix=8 cores=2 order=3 n=4096 values=585 seed=3332329024 desc=0 nc=1 case=0 base=1 set:272=0/533/00/7/3 "
    "set:2291=2/515/10/1/0",
    /* the search on the race with its first probe (six climbs of 20 minutes): the group
       repair's trap mirrored for a descending sort, its texts in upper case, with a text
       and a long set among it */
    "mix=8 cores=3 order=1 n=8192 values=143 seed=2457106807 desc=1 nc=0 case=100 base=1 set:587=2/146/10/1/0 "
    "set:7702=1/746/00/13/0",
};

inline std::string RecipeText(const Recipe& R) {
    std::string Text = "mix=" + std::to_string(R.MixIndex) + " cores=" + std::to_string(R.Layout) +
                       " order=" + std::to_string(R.How) + " n=" + std::to_string(R.Count) +
                       " values=" + std::to_string(R.Distinct) + " seed=" + std::to_string(R.Seed);
    if (R.Real)
        Text += " desc=" + std::to_string(int(R.Descending)) + " nc=" + std::to_string(int(R.NoCase)) +
                " case=" + std::to_string(R.CasePercent);
    if (R.Base) Text += " base=" + std::to_string(R.Base);
    if (R.Rows) Text += " rows=1";
    for (const Change& C : R.Changes) {
        if (C.Kind) {
            Text += " rev:" + std::to_string(C.At) + "+" + std::to_string(C.Length);
            continue;
        }
        Text += " set:" + std::to_string(C.At) + "=" + std::to_string(C.Key.Kind) + "/" + std::to_string(C.Key.Value) +
                "/" + std::to_string(int(C.Key.Numeric)) + std::to_string(int(C.Key.NaN));
        if (R.Real) Text += "/" + std::to_string(C.Key.Upper) + "/" + std::to_string(C.Key.Tail);
    }
    return Text;
}

/* One word of a recipe: a setting (name=number) or a change. Returns false for any other. */
inline bool ParseRecipeWord(const std::string& Word, Recipe* R, bool* NamedTexts) {
    unsigned A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0;
    char End = 0;
    if (std::sscanf(Word.c_str(), "mix=%d%c", &R->MixIndex, &End) == 1) return true;
    if (std::sscanf(Word.c_str(), "cores=%d%c", &R->Layout, &End) == 1) return true;
    if (std::sscanf(Word.c_str(), "order=%d%c", &R->How, &End) == 1) return true;
    if (std::sscanf(Word.c_str(), "n=%u%c", &R->Count, &End) == 1) return true;
    if (std::sscanf(Word.c_str(), "values=%u%c", &R->Distinct, &End) == 1) return true;
    if (std::sscanf(Word.c_str(), "seed=%u%c", &R->Seed, &End) == 1) return true;
    if (std::sscanf(Word.c_str(), "desc=%u%c", &A, &End) == 1 && A < 2) {
        R->Real = true;
        R->Descending = A != 0;
        return true;
    }
    if (std::sscanf(Word.c_str(), "nc=%u%c", &A, &End) == 1 && A < 2) {
        R->Real = true;
        R->NoCase = A != 0;
        return true;
    }
    if (std::sscanf(Word.c_str(), "case=%u%c", &A, &End) == 1 && A <= 100) {
        R->Real = true;
        R->CasePercent = A;
        return true;
    }
    if (std::sscanf(Word.c_str(), "base=%u%c", &A, &End) == 1 && A < BaseCount) {
        R->Real = true;
        R->Base = int(A);
        return true;
    }
    if (std::sscanf(Word.c_str(), "rows=%u%c", &A, &End) == 1 && A < 2) {
        R->Real = true;
        R->Rows = A != 0;
        return true;
    }
    if (std::sscanf(Word.c_str(), "rev:%u+%u%c", &A, &B, &End) == 2) {
        R->Changes.push_back({1, A, B, {}});
        return true;
    }
    const int Fields = std::sscanf(Word.c_str(), "set:%u=%u/%u/%1u%1u/%u/%u%c", &A, &B, &C, &D, &E, &F, &G, &End);
    if ((Fields != 5 && Fields != 7) || B > 3 || C > 0xFFFF || D > 1 || E > 1 || F > 15 || G > 255) return false;
    Abstract Key = {uint8_t(B), uint16_t(C), D != 0, E != 0};
    Key.Upper = uint8_t(F);
    Key.Tail = uint8_t(G);
    if (Fields == 7) *NamedTexts = true;
    R->Changes.push_back({0, A, 0, Key});
    return true;
}

/* Reads a recipe's text (words apart by spaces, in any order). Returns false, R undefined,
   for an unknown word, a value out of range or too few keys. A change that names letters
   and a tail makes sense with real keys only, so it needs a direction or case mode too;
   with real keys, a change that names neither sets a text of small letters and no tail. */
inline bool ParseRecipe(const std::string& Text, Recipe* R) {
    *R = Recipe{};
    bool NamedTexts = false;
    for (size_t At = 0; At < Text.size();) {
        size_t End = Text.find(' ', At);
        if (End == std::string::npos) End = Text.size();
        const std::string Word = Text.substr(At, End - At);
        At = End + 1;
        if (!Word.empty() && !ParseRecipeWord(Word, R, &NamedTexts)) return false;
    }
    return R->Count >= 2 && R->Count <= 65535 && R->Distinct >= 1 && R->MixIndex >= 0 && R->MixIndex < MixCount &&
           R->Layout >= 0 && R->Layout < LayoutCount && R->How >= 0 && R->How < OrderCount && (R->Real || !NamedTexts);
}

/* ------------------------------------------------------------------------------------ */
/* Texts with bytes. A text of value V is a word of four letters, V / Span in base 26 ('a'
   the digit 0), or a numeric text's decimal digits of V, then a tail of spaces and a tab;
   the layout's tails make its cores: distinct cores none; runs of one core up to 49
   spaces; interleaved cores 0 to 2 spaces, each count followed or not by a tab (one core
   split by three); trailing-space cores nothing, a tab or a space (split by one). In
   lexicographic order the tails rise with their number: no tail, "\t", " ", " \t", "  ". */

inline uint32_t WordSpan(int Layout) {
    static const uint32_t Spans[LayoutCount] = {1, 50, 6, 3};
    return Spans[Layout];
}

inline uint8_t LayoutTail(int Layout, uint32_t Value) {
    switch (Cores(Layout)) {
    case Cores::Distinct: return 0;
    case Cores::Runs: return uint8_t(2 * (Value % 50));
    case Cores::Interleaved: return uint8_t(Value % 6);
    case Cores::Trailing: return uint8_t(Value % 3);
    }
    return 0;
}

/* A number drawn from the seed and an index, the same every time (splitmix64). */
inline uint64_t SeedHash(uint32_t Seed, uint64_t Index) {
    uint64_t Z = (uint64_t(Seed) << 32 | 0x9E3779B9u) + Index * 0x9E3779B97F4A7C15ull;
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
}

inline std::string TextOf(const Abstract& Key, int Layout) {
    std::string Text;
    if (Key.Numeric) Text = std::to_string(Key.Value);
    else
        for (uint32_t i = 0, Word = Key.Value / WordSpan(Layout), Digit = 26 * 26 * 26; i < 4; ++i, Digit /= 26) {
            const char Letter = char('a' + Word / Digit % 26);
            Text += (Key.Upper >> i & 1) ? char(Letter - 'a' + 'A') : Letter;
        }
    Text.append(Key.Tail / 2, ' ');
    if (Key.Tail & 1) Text += '\t';
    return Text;
}

/* Real keys: the kinds (KEY_*, the numbers of SCAN_*), the element records the ranking
   reads numbers from, and the texts (empty for other keys). */
struct RealKeys {
    std::vector<uint8_t> Kind;
    std::vector<arrayvariable> Items;
    std::vector<std::string> Texts;
    uint32_t Count() const { return uint32_t(Kind.size()); }
    /* The library's keys of a sort over them, pointing into Values (room for Count()). */
    SortKeys Keys(std::vector<KeyValue>* Values, bool NoCase) {
        Values->resize(Count());
        for (uint32_t k = 0; k < Count(); ++k) {
            (*Values)[k].Float = Kind[k] == KEY_FLOAT ? Items[k].Aflt : 0;
            if (Kind[k] == KEY_LONG) (*Values)[k].Long = Items[k].Ax;
            if (Kind[k] == KEY_STRING) (*Values)[k].Text = Texts[k].c_str();
        }
        return SortKeys{Values->data(), Kind.data(), NoCase};
    }
};

/* The real keys of abstract keys: a long or a float of the value (a NaN as asked), a text
   by TextOf, nothing for a key without value. */
inline RealKeys RealKeysOf(const std::vector<Abstract>& Keys, int Layout) {
    RealKeys Real;
    const uint32_t Count = uint32_t(Keys.size());
    Real.Kind.resize(Count);
    Real.Items.assign(Count, arrayvariable{});
    Real.Texts.resize(Count);
    for (uint32_t k = 0; k < Count; ++k) {
        const Abstract& A = Keys[k];
        Real.Kind[k] = A.Kind;
        if (A.Kind == KEY_LONG) Real.Items[k].Ax = A.Value;
        if (A.Kind == KEY_FLOAT) Real.Items[k].Aflt = A.NaN ? std::nan("") : double(A.Value);
        if (A.Kind == KEY_STRING) Real.Texts[k] = TextOf(A, Layout);
    }
    return Real;
}

/* The scan's keys for real keys, made as the sort makes them: every text gathered in
   position order with the facts of every key, the texts ranked (SortRank.h), the plan the
   sort would choose on those facts into *Plan where asked (the scan's keys are made
   whichever it is), the values ranked, the views filled for the direction (SortViews.h). */
inline KeySet RankAsLibrary(const RealKeys& Real, bool Descending, bool NoCase, SortPlan* Plan = nullptr) {
    const uint32_t Count = Real.Count();
    std::vector<KeyValue> Values;
    RealKeys Copy = Real;
    const SortKeys Keys = Copy.Keys(&Values, NoCase);
    RankingArea Area(Count, Real.Items.data(), NoCase);
    SortRanking& R = Area.R;
    KeyFacts Facts = {};
    for (uint32_t k = 0; k < Count; ++k) {
        R.Kind[k] = Real.Kind[k];
        NoteKey(&Facts, Keys.Kind[k], Keys.Value[k]);
        if (Real.Kind[k] == KEY_STRING) Area.GatherString(k, Real.Texts[k]);
    }
    if (R.Texts) RankTexts(&R);
    NoteRankedTexts(&R, &Facts);
    if (Plan) *Plan = ChoosePlan(&Facts);
    RankValues(&R, Facts.Float);
    KeySet Set(Count);
    ScanKeys View = Set.View();
    FillScanViews(&View, &R, Descending);
    Set.Ascending = View.Ascending;
    return Set;
}

/* ------------------------------------------------------------------------------------ */
/* Building a recipe's keys. */

/* A text of the family at sorted index P gets the layout's tail, and with CasePercent
   percent a random case of its own (else small letters). */
inline void GiveTextParts(const Recipe& R, uint32_t P, Abstract* Key) {
    Key->Tail = Key->Numeric ? 0 : LayoutTail(R.Layout, Key->Value);
    Key->Upper = SeedHash(R.Seed, 2 * uint64_t(P)) % 100 < R.CasePercent ? SeedHash(R.Seed, 2 * uint64_t(P) + 1) % 16 : 0;
}

/* The abstract keys of a recipe, before ranking: the family's (kinds and values from the
   seed as Family draws them), then the changes in order, any past the end ignored. */
inline std::vector<Abstract> RecipeKeys(const Recipe& R) {
    std::mt19937 Random(R.Seed);
    const Mix& M = Mixes[R.MixIndex];
    const int Total = M.Weight[0] + M.Weight[1] + M.Weight[2] + M.Weight[3];
    std::vector<Abstract> Sorted(R.Count), Keys(R.Count);
    for (uint32_t P = 0; P < R.Count; ++P) {
        int Pick = static_cast<int>(Random() % Total);
        uint8_t Kind = 0;
        while (Pick >= M.Weight[Kind]) Pick -= M.Weight[Kind++];
        Sorted[P] = {Kind, uint16_t(uint64_t(P) * R.Distinct / R.Count), int(Random() % 100) < M.NumericText,
                     int(Random() % 100) < M.NotANumber};
        if (R.Real) GiveTextParts(R, P, &Sorted[P]);
    }
    const std::vector<uint32_t> Slots = Arrange(Order(R.How), R.Count, Random);
    for (uint32_t P = 0; P < R.Count; ++P) Keys[P] = Sorted[Slots[P]];
    for (const Change& C : R.Changes) {
        if (C.At >= R.Count) continue;
        if (C.Kind == 0) Keys[C.At] = C.Key;
        else std::reverse(Keys.begin() + C.At, Keys.begin() + std::min(R.Count, C.At + C.Length));
    }
    return Keys;
}

/* Real keys built against one mechanism of the scan, Count keys (at least 512), in the
   recipe's direction (Descending mirrors them), the seed choosing what is random:
   1. the group repair's trap (GroupRepairTrapKeys): numbers rising, longs and floats in
      turn, then words, the least number in the last block of the first group of words;
   2. the same without a float: longs and numeric texts in turn (of six digits, so that
      they agree among themselves), then texts that come before every digit ("!" and a
      word): a long replaces such a text, a numeric text does not;
   3. a sorted column of the numbers 0 to Count - 1, about half of them stored as their
      decimal text, with Count / 64 keys moved to random places;
   4. words of three letters in a sawtooth, and one cluster of 8 sqrt(Count) + 1 texts, of
      cores split among each other ("key", "key\t" and a word, "key " and a word);
   5. the same with Count / (16 sqrt(Count)) clusters of 8 sqrt(Count) / that many texts
      each. */
inline RealKeys BaseKeys(int Base, uint32_t Count, uint32_t Seed, bool Descending) {
    RealKeys Real;
    Real.Kind.assign(Count, KEY_NONE);
    Real.Items.assign(Count, arrayvariable{});
    Real.Texts.assign(Count, "");
    auto SetLong = [&](uint32_t P, int32_t V) { Real.Kind[P] = KEY_LONG; Real.Items[P].Ax = V; };
    auto SetText = [&](uint32_t P, const std::string& T) { Real.Kind[P] = KEY_STRING; Real.Texts[P] = T; };
    auto Word = [](uint32_t V, uint32_t Letters) {
        std::string W(Letters, 'a');
        for (uint32_t i = Letters; i-- > 0; V /= 26) W[i] = char('a' + V % 26);
        return W;
    };
    if (Base == 1) return RealKeysOf(GroupRepairTrapKeys(Count, Descending), int(Cores::Distinct));
    if (Base == 2) {
        const std::vector<Abstract> Shape = GroupRepairTrapKeys(Count, Descending);
        for (uint32_t P = 0; P < Count; ++P) {
            const Abstract& A = Shape[P];
            if (A.Kind == SCAN_TEXT) SetText(P, "!" + Word(A.Value, 4));
            else if (A.Kind == SCAN_FLOAT) SetText(P, std::to_string(100000 + A.Value));
            else SetLong(P, 100000 + A.Value);
        }
        return Real;
    }
    std::mt19937 Random(Seed);
    if (Base == 3) {
        for (uint32_t P = 0; P < Count; ++P) {
            const uint32_t V = Descending ? Count - 1 - P : P;
            if (Random() % 2) SetText(P, std::to_string(V));
            else SetLong(P, int32_t(V));
        }
        for (uint32_t Moved = 0; Moved < Count / 64; ++Moved) {
            const uint32_t From = Random() % Count, To = Random() % Count;
            std::swap(Real.Kind[From], Real.Kind[To]);
            std::swap(Real.Items[From], Real.Items[To]);
            std::swap(Real.Texts[From], Real.Texts[To]);
        }
        return Real;
    }
    const std::vector<uint32_t> Slots = Arrange(Order::Sawtooth, Count, Random);
    for (uint32_t P = 0; P < Count; ++P) SetText(P, Word(Descending ? Count - 1 - Slots[P] : Slots[P], 3));
    uint32_t Root = 1;
    while (Root * Root < Count) ++Root;
    const uint32_t Clusters = Base == 4 ? 1 : std::max(1u, Count / (16 * Root));
    const uint32_t Size = Base == 4 ? 8 * Root + 1 : std::max(3u, 8 * Root / Clusters);
    for (uint32_t C = 0; C < Clusters; ++C) {
        const std::string Field = "k" + Word(C, 3);
        for (uint32_t T = 0; T < Size; ++T) {
            const uint32_t P = Random() % Count;
            SetText(P, T == 0 ? Field : T == 1 ? Field + " " : Field + (T % 2 ? "\t" : " ") + Word(T, 3));
        }
    }
    return Real;
}

/* The real keys of a recipe of real keys: its family's or its base's, then its changes. */
inline RealKeys RecipeRealKeys(const Recipe& R) {
    if (R.Base == 0) return RealKeysOf(RecipeKeys(R), R.Layout);
    RealKeys Real = BaseKeys(R.Base, R.Count, R.Seed, R.Descending);
    for (const Change& C : R.Changes) {
        if (C.At >= R.Count) continue;
        if (C.Kind == 0) {
            const RealKeys One = RealKeysOf({C.Key}, R.Layout);
            Real.Kind[C.At] = One.Kind[0];
            Real.Items[C.At] = One.Items[0];
            Real.Texts[C.At] = One.Texts[0];
            continue;
        }
        const uint32_t End = std::min(R.Count, C.At + C.Length);
        std::reverse(Real.Kind.begin() + C.At, Real.Kind.begin() + End);
        std::reverse(Real.Items.begin() + C.At, Real.Items.begin() + End);
        std::reverse(Real.Texts.begin() + C.At, Real.Texts.begin() + End);
    }
    return Real;
}

/* The scan's keys of a recipe: real keys ranked by the library (Plan, where asked, gets the
   sort's plan for them), or the abstract keys by Rank (no plan: the library never sees
   them). */
inline KeySet RecipeSet(const Recipe& R, SortPlan* Plan = nullptr) {
    const std::vector<Abstract> Keys = RecipeKeys(R);
    if (Plan) *Plan = SortPlan{SORT_PATH_NONE, PLAN_NONE};
    if (R.Real) return RankAsLibrary(RecipeRealKeys(R), R.Descending, R.NoCase, Plan);
    return Rank(Keys, Cores(R.Layout));
}

/* The recipe at Count keys: its values and the positions of its changes scaled. */
inline Recipe ScaledRecipe(Recipe R, uint32_t Count) {
    const double Scale = double(Count) / R.Count;
    R.Distinct = std::max(1u, uint32_t(R.Distinct * Scale));
    for (Change& C : R.Changes) {
        C.At = std::min(Count - 1, uint32_t(C.At * Scale));
        C.Length = uint32_t(C.Length * Scale);
        C.Key.Value = uint16_t(C.Key.Value * Scale);
    }
    R.Count = Count;
    return R;
}

/* A recipe's keys at Count keys (no keys of known class if the text is no recipe). */
inline KeySet RecipeSetAt(const char* Text, uint32_t Count) {
    Recipe R;
    if (!ParseRecipe(Text, &R)) return KeySet(Count);
    return RecipeSet(ScaledRecipe(R, Count));
}

}  // namespace scanfam

#endif
