// Span lists: the anti-aliased runs the rasteriser reports, kept in the order
// it reports them.
#include <new>

#include "text2bitmap_internal.h"

namespace {

long g_fail_after = -1;  // nodes still allowed; negative: no limit
long g_allocated = 0;

SpanNode* new_span_node() {
    if (g_fail_after == 0) return nullptr;
    SpanNode* node = new (std::nothrow) SpanNode{0, 0, 0, 0, nullptr};
    if (node == nullptr) return nullptr;
    if (g_fail_after > 0) --g_fail_after;
    ++g_allocated;
    return node;
}

}  // namespace

void span_nodes_fail_after(long count) {
    g_fail_after = count < 0 ? -1 : count;
    g_allocated = 0;
}

long span_nodes_allocated() { return g_allocated; }

SpanList::~SpanList() {
    // Released one node at a time: a large glyph has thousands of spans.
    SpanNode* node = head;
    while (node != nullptr) {
        SpanNode* next = node->next;
        delete node;
        node = next;
    }
}

bool SpanList::start() {
    head = new_span_node();
    tail = head;
    return head != nullptr;
}

void collect_spans(int y, int count, const FT_Span* spans, void* user) {
    SpanList* list = static_cast<SpanList*>(user);
    if (list->incomplete || list->tail == nullptr) return;
    for (int i = 0; i < count; ++i) {
        SpanNode* node = new_span_node();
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
