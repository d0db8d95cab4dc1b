#pragma once

/// Where the tags of a print run go: rows from left to right, rows from top to bottom, pages
/// after pages. The template frame's left L and top T are the first tag's position on every page
/// and also the horizontal and vertical gaps between tags; U and V are the width and height
/// between the page margins. All values are points.
struct TagLayout
{
    double usableWidth = 0;  // U
    double usableHeight = 0; // V
    double left = 0;         // L
    double top = 0;          // T

    struct Place
    {
        double left = 0;
        double top = 0;
        bool newPage = false;
        bool operator==(const Place &) const = default;
    };

    /// The position of the tag after the one at (x, y) of size w by h. A tag that would end
    /// exactly at U or V does not fit: the comparisons are strict.
    Place next(double x, double y, double w, double h) const
    {
        if (usableWidth > x + w + left + w)
            return {x + w + left, y, false};
        if (usableHeight > y + h + top + h)
            return {left, y + h + top, false};
        return {left, top, true};
    }

    /// The most tags one page can be asked to hold; tags of no size would never fill one.
    static constexpr int MaxPerPage = 10000;

    /// The place of the tag at a position of a page (1 = the first, at (L, T)), counted along
    /// the rows; a position past the page's last tag gives the last place.
    Place placeOnPage(int position, double w, double h) const
    {
        Place place{left, top, false};
        for (int i = 1; i < position && i < MaxPerPage; ++i) {
            const Place after = next(place.left, place.top, w, h);
            if (after.newPage)
                break;
            place = after;
        }
        return place;
    }

    /// How many tags of size w by h one page holds (at least the first one).
    int perPage(double w, double h) const
    {
        int count = 1;
        Place place{left, top, false};
        while (count < MaxPerPage) {
            place = next(place.left, place.top, w, h);
            if (place.newPage)
                break;
            ++count;
        }
        return count;
    }

    /// The number of pages that count tags of size w by h fill (0 for no tag).
    int pageCount(int count, double w, double h, int firstPosition = 1) const
    {
        if (count <= 0)
            return 0;
        int pages = 1;
        Place place = placeOnPage(firstPosition, w, h);
        for (int i = 1; i < count; ++i) {
            place = next(place.left, place.top, w, h);
            if (place.newPage)
                ++pages;
        }
        return pages;
    }
};
