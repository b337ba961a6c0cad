// Fortune's sweep over the sites: the edge list of half-edges with its hash
// table of x-buckets, the event queue of y-buckets, the bisector and
// intersection geometry, and the free lists of records refilled in blocks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "grouping/driver_assert.h"
#include "grouping/voronoi.h"

namespace grouping {

namespace {

// Within 1e-17 of 0 two edges count as parallel (the bound itself does not).
constexpr double PARALLEL_EDGES = 1e-17;

// The bucket of v among `size` buckets over [lo, hi]: 0 below lo (and for
// an extent of width 0, where every site lies on one line), the last bucket
// at or above hi.
int bucketOf(double v, float lo, float hi, float width, int size) {
    // The test is written as !(v >= lo) so that a NaN also ends in bucket 0 instead of reaching
    // the integer conversion below, which is undefined for it.
    if (width == 0.0f || !(v >= lo)) {
        return 0;
    }
    if (v >= hi) {
        return size - 1;
    }
    // With lo 0, width 10 and 8 buckets, v = 2.5 gives bucket 2. The clamp catches a quotient that
    // rounding pushes up to `size`.
    const int b = static_cast<int>((v - lo) / width * size);
    return std::clamp(b, 0, size - 1);
}

} // namespace

void voronoi::checkRoom(std::size_t bytes) const {
    // Comparing with the remaining room avoids an overflow of total plus request. The difference
    // is unsigned, so total_alloc_ must not exceed the limit; callers check first and add to the
    // total after the allocation.
    if (bytes > memory_limit_ - total_alloc_) {
        throw std::bad_alloc();
    }
}

// Pops a record, refilling the list with one block when it is empty. A recycled record still holds
// its old values, so the caller must reset or set what it uses. sqrt_nsites_ has to be set before
// the first call.
template <class T> T* voronoi::getFree(FreeList<T>& list) {
    if (list.head == nullptr) {
        const auto n = static_cast<std::size_t>(sqrt_nsites_);
        checkRoom(n * sizeof(T));
        list.blocks.push_back(std::make_unique<T[]>(n));
        total_alloc_ += n * sizeof(T);
        T* block = list.blocks.back().get();
        for (std::size_t i = 0; i < n; ++i) {
            makeFree(&block[i], list);
        }
    }
    T* t = list.head;
    list.head = t->next_free;
    return t;
}

// The record stays owned by its block and is not destroyed. Pushing one that is already in the
// list would hand it out twice.
template <class T> void voronoi::makeFree(T* record, FreeList<T>& list) {
    record->next_free = list.head;
    list.head = record;
}

void voronoi::setUpSweep() {
    nvertices_ = 0;
    nedges_ = 0;
    // Sizes the blocks and both tables: 96 sites give 10 records per block, 20 edge-list buckets
    // and 40 queue buckets. The + 4 keeps the value at 2 or more even without sites.
    sqrt_nsites_ = static_cast<int>(std::sqrt(static_cast<double>(nsites_ + 4)));
    deltax_ = xmax_ - xmin_;
    deltay_ = ymax_ - ymin_;

    ELhashsize_ = 2 * sqrt_nsites_;
    checkRoom(sizeof(Halfedge*) * static_cast<std::size_t>(ELhashsize_));
    ELhash_.assign(static_cast<std::size_t>(ELhashsize_), nullptr);
    total_alloc_ += sizeof(Halfedge*) * static_cast<std::size_t>(ELhashsize_);
    ELleftend_ = createHalfedge(nullptr, LE);
    ELrightend_ = createHalfedge(nullptr, LE);
    ELleftend_->ELright = ELrightend_;
    ELrightend_->ELleft = ELleftend_;
    // These two entries are not counted in ELrefcnt: leftBoundary leaves the first and last bucket
    // alone, and the end half-edges are not deleted.
    ELhash_.front() = ELleftend_;
    ELhash_.back() = ELrightend_;

    PQhashsize_ = 4 * sqrt_nsites_;
    checkRoom(sizeof(Halfedge) * static_cast<std::size_t>(PQhashsize_));
    PQhash_ = std::make_unique<Halfedge[]>(static_cast<std::size_t>(PQhashsize_));
    total_alloc_ += sizeof(Halfedge) * static_cast<std::size_t>(PQhashsize_);
    PQcount_ = 0;
    PQmin_ = 0;

    siteidx_ = 0;
    // Takes the first site out of the sequence, so runSweep starts with the second. This site
    // stands for the region beside a half-edge without an edge.
    bottomsite_ = nextSite();
}

voronoi::Site* voronoi::nextSite() {
    // Compares each site with the array entry just before it, so equal positions must be adjacent;
    // of three in a row, the last two are skipped. The result points into sites_, which must not
    // be resized during the sweep.
    while (siteidx_ < nsites_) {
        Site* s = &sites_[static_cast<std::size_t>(siteidx_)];
        ++siteidx_;
        if (siteidx_ > 1) {
            const Site& before = sites_[static_cast<std::size_t>(siteidx_ - 2)];
            if (s->x == before.x && s->y == before.y) {
                continue; // a second site at one position has no cell of its own
            }
        }
        return s;
    }
    return nullptr;
}

bool voronoi::runSweep(bisectrice_vect& bisectors, vertice_vect& vertices) {
    Site* newsite = nextSite();
    while (true) {
        // Peeks without removing: a site may still come before this event. The key ystar is the
        // vertex's y plus the circle's radius, the sweep position at which the arc disappears.
        Halfedge* first = queueEmpty() ? nullptr : queueMinimum();
        if (newsite != nullptr && (first == nullptr || newsite->y < first->ystar ||
                                   (newsite->y == first->ystar && newsite->x < first->vertex->x))) {
            // Site event: the new site's arc splits the arc above it.
            Halfedge* lbnd = leftBoundary(newsite->x, newsite->y);
            // The new site lies between lbnd and rbnd, inside the region `bot`. Both halves of the
            // new bisector go there, giving the order lbnd, LE half, RE half, rbnd.
            Halfedge* rbnd = lbnd->ELright;
            Site* bot = rightRegion(lbnd);
            Edge* e = bisect(bot, newsite);
            if (!recordBisector(e, Event::Site, bisectors)) {
                return false;
            }
            Halfedge* bisector = createHalfedge(e, LE);
            insertHalfedge(lbnd, bisector);
            // A half-edge holds one pending vertex. The old event must be withdrawn first, because
            // queueInsert overwrites the vertex and the key by which queueDelete finds the entry.
            if (Site* p = intersect(lbnd, bisector)) {
                queueDelete(lbnd);
                queueInsert(lbnd, p, dist(p, newsite));
            }
            lbnd = bisector;
            bisector = createHalfedge(e, RE);
            insertHalfedge(lbnd, bisector);
            if (Site* p = intersect(bisector, rbnd)) {
                queueInsert(bisector, p, dist(p, newsite));
            }
            newsite = nextSite();
        } else if (first != nullptr) {
            // Circle event: an arc vanishes at a new vertex.
            Halfedge* lbnd = queueExtractMin();
            Halfedge* llbnd = lbnd->ELleft;
            Halfedge* rbnd = lbnd->ELright;
            Halfedge* rrbnd = rbnd->ELright;
            // The regions and their numbers are read before the endpoint and deleteHalfedge calls,
            // which may recycle the edges and clear ELedge.
            Site* bot = leftRegion(lbnd);
            Site* top = rightRegion(rbnd);
            Site* v = lbnd->vertex;
            auto record = std::make_unique<vertice>();
            record->x = v->x;
            record->y = v->y;
            record->sites[0] = bot->number;
            record->sites[1] = top->number;
            record->sites[2] = rightRegion(lbnd)->number;
            v->number = nvertices_++;
            // The unique_ptr keeps the record until Add has returned, so it is freed if Add
            // throws.
            vertices.Add(record.get());
            record.release(); // now the vertex array's
            endpoint(lbnd->ELedge, lbnd->ELpm, v);
            endpoint(rbnd->ELedge, rbnd->ELpm, v);
            deleteHalfedge(lbnd);
            // The arc right of rbnd loses its left neighbour, so an event still pending on rbnd no
            // longer holds.
            queueDelete(rbnd);
            deleteHalfedge(rbnd);
            int pm = LE;
            // bisect expects the lower site first. With bot at y = 5 and top at y = 2 they are
            // swapped, and the half-edge that goes on from v is the RE one; v then becomes end LE
            // of the edge (RE - pm = 0).
            if (bot->y > top->y) {
                std::swap(bot, top);
                pm = RE;
            }
            Edge* e = bisect(bot, top);
            if (!recordBisector(e, Event::Circle, bisectors)) {
                return false;
            }
            Halfedge* bisector = createHalfedge(e, pm);
            insertHalfedge(llbnd, bisector);
            endpoint(e, RE - pm, v);
            // Drops the reference the queue held, which queueExtractMin left in place. The
            // endpoint calls above added their own, so the record survives; those of withdrawn
            // events go back to the free list.
            deref(v);
            if (Site* p = intersect(llbnd, bisector)) {
                queueDelete(llbnd);
                queueInsert(llbnd, p, dist(p, bot));
            }
            if (Site* p = intersect(bisector, rrbnd)) {
                queueInsert(bisector, p, dist(p, bot));
            }
        } else {
            return true;
        }
    }
}

// ---- Edge list ----

voronoi::Halfedge* voronoi::createHalfedge(Edge* e, int pm) {
    // The full reset matters for a recycled record: a leftover `deleted` flag would make getHash
    // throw the new half-edge out.
    Halfedge* he = getFree(hfl_);
    *he = Halfedge{};
    he->ELedge = e;
    he->ELpm = static_cast<char>(pm);
    return he;
}

void voronoi::insertHalfedge(Halfedge* lb, Halfedge* he) {
    he->ELleft = lb;
    he->ELright = lb->ELright;
    lb->ELright->ELleft = he;
    lb->ELright = he;
}

// The record cannot be released here: the hash table may still hold it.
void voronoi::deleteHalfedge(Halfedge* he) {
    // Both neighbours exist because the two ends stay in the list. The flag lets getHash recognise
    // the record later and recycle it once the last bucket has let go.
    he->ELleft->ELright = he->ELright;
    he->ELright->ELleft = he->ELleft;
    he->ELedge = nullptr;
    he->deleted = true;
}

// The entry of bucket b; an entry holding a deleted half-edge is cleared.
voronoi::Halfedge* voronoi::getHash(int b) {
    // Out-of-range buckets count as empty, so leftBoundary can step outwards on both sides without
    // checking bounds.
    if (b < 0 || b >= ELhashsize_) {
        return nullptr;
    }
    Halfedge* he = ELhash_[static_cast<std::size_t>(b)];
    if (he == nullptr || !he->deleted) {
        return he;
    }
    ELhash_[static_cast<std::size_t>(b)] = nullptr;
    // Other buckets may hold the same half-edge. With two of them, the first lookup lowers the
    // count to 1 and the second frees the record.
    if (--he->ELrefcnt == 0) {
        makeFree(he, hfl_);
    }
    return nullptr;
}

voronoi::Halfedge* voronoi::leftBoundary(float px, float py) {
    // Finds the last half-edge that has the point on its right: the hash gives a start near px,
    // then a walk along the list settles the exact place. The result may be the left end.
    const int bucket = bucketOf(px, xmin_, xmax_, deltax_, ELhashsize_);
    Halfedge* he = getHash(bucket);
    if (he == nullptr) {
        // The two ends of the list stay in the first and last entries, so
        // the search always ends.
        int i = 1;
        for (;; ++i) {
            if ((he = getHash(bucket - i)) != nullptr) {
                break;
            }
            if ((he = getHash(bucket + i)) != nullptr) {
                break;
            }
        }
        totalsearch_ += i;
    }
    ++ntry_;
    // The ends are tested before rightOf, which reads the edge they do not have. The rightward
    // walk overshoots by one and steps back; the leftward one stops on the answer.
    if (he == ELleftend_ || (he != ELrightend_ && rightOf(he, px, py))) {
        do {
            he = he->ELright;
        } while (he != ELrightend_ && rightOf(he, px, py));
        he = he->ELleft;
    } else {
        do {
            he = he->ELleft;
        } while (he != ELleftend_ && !rightOf(he, px, py));
    }
    // Caches the result for later searches near this x and moves the reference count from the old
    // entry to the new one.
    if (bucket > 0 && bucket < ELhashsize_ - 1) {
        Halfedge*& entry = ELhash_[static_cast<std::size_t>(bucket)];
        if (entry != nullptr) {
            --entry->ELrefcnt;
        }
        entry = he;
        ++entry->ELrefcnt;
    }
    return he;
}

voronoi::Site* voronoi::leftRegion(const Halfedge* he) const {
    if (he->ELedge == nullptr) {
        return bottomsite_;
    }
    // reg[0], the lower site, lies left of an LE half-edge and right of an RE one; rightRegion is
    // the mirror image.
    return he->ELpm == LE ? he->ELedge->reg[LE] : he->ELedge->reg[RE];
}

voronoi::Site* voronoi::rightRegion(const Halfedge* he) const {
    if (he->ELedge == nullptr) {
        return bottomsite_;
    }
    return he->ELpm == LE ? he->ELedge->reg[RE] : he->ELedge->reg[LE];
}

// Whether the point lies right of the half-edge.
bool voronoi::rightOf(const Halfedge* he, double px, double py) {
    const Edge* e = he->ELedge;
    const Site* topsite = e->reg[1];
    // The LE half runs left of the upper site's x and the RE half right of it, so a point on the
    // other side is decided without further arithmetic.
    const bool right_of_site = px > topsite->x;
    if (right_of_site && he->ELpm == LE) {
        return true;
    }
    if (!right_of_site && he->ELpm == RE) {
        return false;
    }
    bool above = false;
    if (e->a == 1.0) {
        const double dyp = py - topsite->y;
        const double dxp = px - topsite->x;
        bool fast = false;
        // Tries a cheap comparison with the line first; `fast` marks the outcomes that are already
        // final. Otherwise the full quadratic test below decides.
        if ((!right_of_site && e->b < 0.0) || (right_of_site && e->b >= 0.0)) {
            above = dyp >= e->b * dxp;
            fast = above;
        } else {
            above = px + py * e->b > e->c;
            if (e->b < 0.0) {
                above = !above;
            }
            if (!above) {
                fast = true;
            }
        }
        if (!fast) {
            // Not zero here: bisect yields a == 1 only when the sites differ in x, so the division
            // by dxs is defined.
            const double dxs = static_cast<double>(topsite->x) - e->reg[0]->x;
            above =
                e->b * (dxp * dxp - dyp * dyp) < dxs * dyp * (1.0 + 2.0 * dxp / dxs + e->b * e->b);
            if (e->b < 0.0) {
                above = !above;
            }
        }
    } else { // b == 1
        // yl is the bisector's height at px. The point is above when it is farther from (px, yl)
        // than the upper site is. For sites (0,0) and (0,2) the line is y = 1; the point (-1,3)
        // gives 4 > 1 + 1, so it lies right of the LE half.
        const double yl = e->c - e->a * px;
        const double t1 = py - yl;
        const double t2 = px - topsite->x;
        const double t3 = yl - topsite->y;
        above = t1 * t1 > t2 * t2 + t3 * t3;
    }
    return he->ELpm == LE ? above : !above;
}

// ---- Event queue ----

int voronoi::queueBucket(const Halfedge* he) {
    const int bucket = bucketOf(he->ystar, ymin_, ymax_, deltay_, PQhashsize_);
    // Keeps PQmin_ at or below the first occupied bucket, where queueMinimum starts. The bucket is
    // derived from ystar again on deletion, so the key must not change while the entry is queued.
    PQmin_ = std::min(PQmin_, bucket);
    return bucket;
}

void voronoi::queueInsert(Halfedge* he, Site* v, double offset) {
    he->vertex = v;
    ++v->refcnt;
    he->ystar = v->y + offset;
    Halfedge* last = &PQhash_[static_cast<std::size_t>(queueBucket(he))];
    Halfedge* next = nullptr;
    // Each bucket stays sorted by key, then by vertex x, the same order in which runSweep settles
    // ties between a site and a circle event.
    while ((next = last->PQnext) != nullptr &&
           (he->ystar > next->ystar || (he->ystar == next->ystar && v->x > next->vertex->x))) {
        last = next;
    }
    he->PQnext = last->PQnext;
    last->PQnext = he;
    ++PQcount_;
}

void voronoi::queueDelete(Halfedge* he) {
    // A null vertex means nothing is pending, so callers need not check. An extracted half-edge
    // keeps its vertex and must not be passed here: the search below expects to find it.
    if (he->vertex == nullptr) {
        return;
    }
    Halfedge* last = &PQhash_[static_cast<std::size_t>(queueBucket(he))];
    while (last->PQnext != he) {
        last = last->PQnext;
    }
    last->PQnext = he->PQnext;
    --PQcount_;
    deref(he->vertex);
    he->vertex = nullptr;
}

voronoi::Halfedge* voronoi::queueMinimum() {
    // Call only with a nonempty queue. PQmin_ is left on the bucket of the result, which
    // queueExtractMin relies on to unlink it.
    while (PQhash_[static_cast<std::size_t>(PQmin_)].PQnext == nullptr) {
        ++PQmin_;
        GROUPING_ASSERT(PQmin_ < PQhashsize_, "event queue counted an entry it does not hold");
    }
    return PQhash_[static_cast<std::size_t>(PQmin_)].PQnext;
}

voronoi::Halfedge* voronoi::queueExtractMin() {
    Halfedge* curr = queueMinimum();
    PQhash_[static_cast<std::size_t>(PQmin_)].PQnext = curr->PQnext;
    --PQcount_;
    return curr;
}

// ---- Geometry ----

voronoi::Edge* voronoi::bisect(Site* s1, Site* s2) {
    Edge* e = getFree(efl_);
    e->reg[0] = s1;
    e->reg[1] = s2;
    ++s1->refcnt;
    ++s2->refcnt;
    e->ep[0] = nullptr;
    e->ep[1] = nullptr;
    const double dx = static_cast<double>(s2->x) - s1->x;
    const double dy = static_cast<double>(s2->y) - s1->y;
    // Sites (0,0) and (4,2) give c = 10; dividing by dx = 4 yields x + 0.5y = 2.5, which passes
    // through the midpoint (2,1). Dividing by the larger difference keeps the other coefficient
    // within -1 and 1. The sites must differ, or both divisors are 0.
    e->c = s1->x * dx + s1->y * dy + (dx * dx + dy * dy) * 0.5;
    if (std::fabs(dx) > std::fabs(dy)) {
        e->a = 1.0;
        e->b = dy / dx;
        e->c /= dx;
    } else {
        e->b = 1.0;
        e->a = dx / dy;
        e->c /= dy;
    }
    e->edgenbr = nedges_++;
    return e;
}

// The vertex where the edges of the two half-edges meet, when it lies on
// the side of the reference half-edge (the one whose upper site is lower).
voronoi::Site* voronoi::intersect(Halfedge* el1, Halfedge* el2) {
    const Edge* e1 = el1->ELedge;
    const Edge* e2 = el2->ELedge;
    // Edges with one upper site in common, such as the two halves of a new bisector, are not
    // intersected, nor are the ends of the list.
    if (e1 == nullptr || e2 == nullptr || e1->reg[1] == e2->reg[1]) {
        return nullptr;
    }
    const double d = e1->a * e2->b - e1->b * e2->a;
    if (-PARALLEL_EDGES < d && d < PARALLEL_EDGES) {
        return nullptr;
    }
    const double xint = (e1->c * e2->b - e2->c * e1->b) / d;
    const double yint = (e2->c * e1->a - e1->c * e2->a) / d;
    const Halfedge* el = el2;
    const Edge* e = e2;
    if (e1->reg[1]->y < e2->reg[1]->y ||
        (e1->reg[1]->y == e2->reg[1]->y && e1->reg[1]->x < e2->reg[1]->x)) {
        el = el1;
        e = e1;
    }
    const bool right_of_site = xint >= e->reg[1]->x;
    // An LE half exists only left of its upper site: with that site at x = 3, a crossing at x = 5
    // is on the line but not on this half.
    if ((right_of_site && el->ELpm == LE) || (!right_of_site && el->ELpm == RE)) {
        return nullptr;
    }
    // The record starts with no references; queueInsert adds the first.
    Site* v = getFree(sfl_);
    *v = Site{};
    v->x = static_cast<float>(xint);
    v->y = static_cast<float>(yint);
    return v;
}

// Sets an end vertex of the edge; an edge with both ends is finished and
// its record goes back to the free list.
void voronoi::endpoint(Edge* e, int lr, Site* s) {
    e->ep[lr] = s;
    ++s->refcnt;
    if (e->ep[RE - lr] == nullptr) {
        return;
    }
    --e->reg[LE]->refcnt; // sites stay in the site array
    --e->reg[RE]->refcnt;
    // The references to the two end vertices are not dropped, so those vertex records are not
    // reused during the sweep.
    makeFree(e, efl_);
}

double voronoi::dist(const Site* s, const Site* t) {
    const double dx = static_cast<double>(s->x) - t->x;
    const double dy = static_cast<double>(s->y) - t->y;
    return std::sqrt(dx * dx + dy * dy);
}

// Releases a vertex record nothing refers to any more.
void voronoi::deref(Site* v) {
    if (--v->refcnt == 0) {
        makeFree(v, sfl_);
    }
}

} // namespace grouping
