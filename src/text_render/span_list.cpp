// SPDX-License-Identifier: MIT
//
// Span lists: the anti-aliased runs the rasteriser reports, kept in the order
// it reports them.
#include <new>

#include "text2bitmap_internal.h"

namespace {

long g_fail_after = -1;  // nodes still allowed; negative: no limit
long g_allocated = 0;

}  // namespace

void span_nodes_fail_after(long count) {
    g_fail_after = count < 0 ? -1 : count;
    g_allocated = 0;
}

long span_nodes_allocated() { return g_allocated; }

SpanList::~SpanList() {
    SpanBlock* block = blocks;
    while (block != nullptr) {
        SpanBlock* next = block->next;
        delete block;
        block = next;
    }
}

SpanNode* SpanList::new_node() {
    if (g_fail_after == 0) return nullptr;
    if (blocks == nullptr || blocks->used == kSpanNodesPerBlock) {
        SpanBlock* block = new (std::nothrow) SpanBlock;
        if (block == nullptr) return nullptr;
        block->next = blocks;
        block->used = 0;
        blocks = block;
    }
    SpanNode* node = &blocks->nodes[blocks->used++];
    *node = SpanNode{0, 0, 0, 0, nullptr};
    if (g_fail_after > 0) --g_fail_after;
    ++g_allocated;
    return node;
}

bool SpanList::start() {
    head = new_node();
    tail = head;
    return head != nullptr;
}

void collect_spans(int y, int count, const FT_Span* spans, void* user) {
    SpanList* list = static_cast<SpanList*>(user);
    if (list->incomplete || list->tail == nullptr) return;
    for (int i = 0; i < count; ++i) {
        SpanNode* node = list->new_node();
        if (node == nullptr) {
            // The chain ends at the last node that could be made; the caller
            // sees `incomplete` and gives up on the glyph.
            list->incomplete = true;
            return;
        }
        node->x = spans[i].x;
        node->y = y;
        node->length = spans[i].len;
        node->coverage = spans[i].coverage;
        list->tail->next = node;
        list->tail = node;
    }
}
