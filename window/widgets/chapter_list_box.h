#pragma once

#include "window/widgets/chapter_title_model.h"
#include "window/widgets/row_list_view.h"

#include <QElapsedTimer>

#include <functional>
#include <string_view>

// The chapter title list, and the one place that decides when it paints. While a page fills it, new
// titles reach the view in small batches and the list paints once a frame: one insertion or paint
// per entry costs more than the scan that found the entry.
class ChapterListBox : public RowListView {
    Q_OBJECT
public:
    explicit ChapterListBox(QWidget* parent);

    int count() const { return titles_.rowCount(); }
    // Empty text for a row that does not exist.
    QString text(int row) const { return titles_.Title(row); }
    void clear();
    void setCurrentRow(int row);
    // The selected row, -1 when none is.
    int SelectedRow() const;

    // Appends a title as the new last entry; during a fill it reaches the view with its batch.
    void AppendEntry(std::u16string_view title);

    // What holds the list's new rows and painting back.
    struct Holds {
        bool layout = false;
        bool painting = false;
    };

    // Sets the list's holds for as long as it lives, then gives back the holds it found, so that
    // nested fills and handlers each leave the list as they found it.
    class Pacing {
    public:
        ~Pacing();
        Pacing(const Pacing&) = delete;
        Pacing& operator=(const Pacing&) = delete;

    protected:
        Pacing(ChapterListBox& list, Holds holds);
        ChapterListBox& list_;

    private:
        friend class ChapterListBox; // only the list makes them: it alone decides when it paints
        Holds before_;
    };

    // From emptying the list for a new page to the page's last entry. The emptied list is painted once
    // a frame has passed without the page, so that a page arriving sooner replaces the old titles with
    // its first ones in one paint, not two; the growing list is painted as soon as its first titles
    // arrive and then once a frame. Whatever ends the fill gives layout and painting back.
    class Fill : public Pacing {
    public:
        // Handles the window's pending events through pump, letting the list paint if a paint is due.
        void Pump(const std::function<void()>& pump);

    private:
        friend class ChapterListBox;
        explicit Fill(ChapterListBox& list);
        QElapsedTimer sincePaint_;
        bool titlesShown_ = false;
    };
    [[nodiscard]] Fill BeginFill() { return Fill(*this); }

    // While a handler runs nested inside a fill's pump, the list lays out and paints as any list does:
    // a chapter that loads, or a message box, must not leave it frozen meanwhile.
    [[nodiscard]] Pacing PaintAsUsual() { return Pacing(*this, {}); }

private:
    Holds CurrentHolds() const;
    void SetHolds(Holds holds);
    // Hands the titles still held to the view.
    void CatchUp();

    ChapterTitleModel titles_;
    bool holdLayout_ = false;
};
