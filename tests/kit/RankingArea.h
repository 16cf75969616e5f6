/* A ranking laid on buffers of its own, for the tests that gather and rank keys without the
   sort's region (the sort lays the same areas in its region): the per-key areas over the
   element records, and the ranking's scratch, both preset to a fill the test chooses. */
#ifndef ZORBEL_TESTS_RANKING_AREA_H
#define ZORBEL_TESTS_RANKING_AREA_H

#include <cstdint>
#include <string>
#include <vector>

#include "SortLayout.h"
#include "SortRank.h"

struct RankingArea {
    std::vector<uint64_t> Areas, Scratch;
    SortRanking R;

    /* Count keys whose records are Items (Stride bytes apart), the ranking's fold NoCase. */
    RankingArea(uint32_t Count, const arrayvariable* Items, int32_t NoCase, uint64_t Fill = 0)
        : Areas(RankAreasBytes(Count) / 8 + 1, Fill), Scratch(LaidBytes<SortRanking, LayRankScratch>(Count) / 8 + 1, Fill) {
        BindRankAreas(&R, Areas.data(), Count, Items, sizeof(arrayvariable));
        AreaLayout ScratchLayout = LayOut(Scratch.data());
        LayRankScratch(&R, &ScratchLayout, Count);
        R.NoCase = NoCase;
    }
    RankingArea(const RankingArea&) = delete; /* R points into the buffers */
    RankingArea& operator=(const RankingArea&) = delete;

    /* Key k as the text Text, gathered as the fetch gathers it (the text must outlive R). */
    void GatherString(uint32_t k, const std::string& Text) {
        R.Kind[k] = KEY_STRING;
        R.Text[k] = Text.c_str();
        GatherText(&R, k, R.Text[k]);
    }
};

/* Every text of Texts gathered as the string key of its index, on records of their own. */
struct TextRanking {
    std::vector<arrayvariable> Records;
    RankingArea Area;
    SortRanking& R;

    TextRanking(const std::string* Texts, uint32_t Count, int32_t NoCase, uint64_t Fill = 0)
        : Records(Count), Area(Count, Records.data(), NoCase, Fill), R(Area.R) {
        for (uint32_t k = 0; k < Count; ++k) Area.GatherString(k, Texts[k]);
    }
};

#endif
