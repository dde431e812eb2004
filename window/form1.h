#pragma once

#include "parsing/chapter_verdict.h"
#include "parsing/failure.h"
#include "parsing/layout_misses.h"
#include "retrieval/fetch_page_text.h"
#include "retrieval/multi_page.h"
#include "sites/page_layout.h"
#include "window/form1_seams.h"
#include "window/open_sequence.h"
#include "window/reader_settings.h"
#include "window/store_caption.h"
#include "window/store_list.h"
#include "window/widgets/caption_label.h"
#include "window/widgets/chapter_list_box.h"
#include "window/widgets/pressable_label.h"
#include "window/widgets/shape_widget.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <utility>
#include <vector>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The reader's one window. Controls keep the names the window's design gives them and are public, so
// that handlers and tests reach them by those names; beside each stands what it is for the reader.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // network: the reader's one transfer engine, which outlives the window.
    // layouts: the sites the reader can read, the built-ins first (Sites::ReadSiteLayouts).
    Form1(ReaderSettings settings, std::vector<Sites::PageLayout> layouts, MIYXMLHTTP::TransferEngine& network,
          Form1Seams seams = {}, QWidget* parent = nullptr);

    // Header band.
    QFrame* Frame6;          // header band: the banner, the help line, the address entry and the Read button
    QPushButton* Command2;   // Read button: opens the chapter index at the address entered
    QLineEdit* Text2;        // address entry: the address of a novel's chapter index page
    PressableLabel* Label11; // exit button: closes the reader; Ctrl+Q presses it
    PressableLabel* Label4;  // help line: how to open a novel; a click, or F1, opens the reader's home page
    CaptionLabel* Label10;   // drag strip: drag the header to move the window
    CaptionLabel* Label5;    // banner: the reader's name
    ShapeWidget* Shape4;     // exit mark: the small square that shows where the exit button is
    // Tab-and-status band.
    QFrame* Frame1;         // tab and status band: the two list tabs, the chapter title and the status
    CaptionLabel* Label3;   // title line: the novel or chapter being read, or what is loading
    CaptionLabel* Label2;   // status line: how many novels and chapters are listed
    ShapeWidget* Shape1;    // title box: the background of the title line and the status line
    PressableLabel* Label7; // chapter list tab: shows the chapter list; Ctrl+2 presses it
    PressableLabel* Label6; // novel list tab: shows the list of novels; Ctrl+1 presses it
    ShapeWidget* Shape3;    // chapter list tab background
    ShapeWidget* Shape2;    // novel list tab background
    // Pane row.
    QFrame* Frame5;        // novel list pane
    QListWidget* List3;    // novel list: choose a novel to list its chapters
    QFrame* Frame4;        // chapter list pane, under the novel list pane until a chapter index opens
    ChapterListBox* List1; // chapter list: choose a chapter to read it
    QFrame* Frame2;        // reading pane frame
    QPlainTextEdit* Text4; // reading pane: the text of the chapter being read
    // Address band.
    QFrame* Frame7;         // address band at the bottom of the window
    QLineEdit* Text5;       // chapter address: the address of the chapter being read, never on screen
    QLineEdit* TextA;       // page address: the address of the page being shown
    PressableLabel* Label8; // shelf tab: shows the shelf over both lists; Ctrl+3 presses it
    ShapeWidget* Shape8;    // shelf tab background
    // Shelf pane, on the list panes' place, shown only while the shelf tab is pressed.
    QFrame* Frame8;     // shelf pane
    QListWidget* List5; // shelf list: the books kept, the most recently read first
    // Store frame, never shown: its lists and counter are stores, not widgets.
    QFrame* Frame3;        // store frame: holds what the reader keeps but never shows
    StoreList* List2;      // chapter addresses: entry i is the address of chapter i of the chapter list
    StoreList* List4;      // novel addresses: entry i is the chapter index address of novel i of the novel list
    StoreCaption* Label13; // chapter counter: how many chapter entries the open index has found

    // Pointer position inside the drag strip at the last movement without a button.
    struct {
        int16_t x = 0;
        int16_t y = 0;
    } DragAnchor;

    // Layout passes.
    void Form_Load();
    void Form_Resize();
    // Opening an index and a chapter.
    void Command2_Click();
    void List3_Click();
    void List1_Click();
    // Chrome.
    void Label10_MouseMove(int button, float x, float y);
    void Label11_Click();
    void Label4_Click();
    void Label6_Click();
    void Label7_Click();
    void Label8_Click();
    // Shows a chapter's kept text as an opened chapter shows it: in the pane, with its title in the title
    // line and its address in the address display; a chapter still loading is dropped. doubt, when not
    // empty, is why the kept text may not be the chapter, said on a line above it.
    void ShowKeptChapter(const QString& title, const QString& address, const QString& text, const QString& doubt = {});

    // A page of the book's index as it was read: where from, after redirects, and what its host said
    // identifies its version.
    struct IndexPageRead {
        QString address;
        MIYXMLHTTP::PageValidators validators;
    };
    // The book whose chapters the lists hold, complete once a fill has ended: its title is the
    // catalogue's for a catalogue pick, otherwise the index page's <title>.
    struct Book {
        QString title;
        QString indexAddress;
        bool complete = false;
        QString layout;                     // the name of the layout that read the index
        std::vector<IndexPageRead> pages{}; // the first page first; none for a book listed from the shelf
    };
    const Book& ListedBook() const { return listedBook_; }
    // A kept book's chapters, handed to add one after another in list order; the texts live for the
    // call only.
    using KeptChapters = std::function<void(const std::function<void(QStringView title, QStringView address)>& add)>;
    // Lists a kept book's chapters as an index open would have, without its page: the chapter list
    // pane in front, the counter counting them. Whatever was loading is dropped.
    void ListKeptBook(const Book& book, const KeptChapters& chapters);
    // Adds chapters found since to the end of both lists, the counter counting them; the chapter chosen
    // stays chosen.
    void AppendListedChapters(const QStringList& titles, const QStringList& addresses);

    // A chapter shown in the reading pane, as whatever keeps read chapters takes it: its place in the
    // book, its paragraphs and, when they may not be the chapter, why.
    struct ReadChapter {
        QString indexAddress;
        int32_t position = 0; // in the chapter list, from 1
        QString address;
        QString title;
        std::u16string paragraphs;
        std::u16string suspect; // empty for a chapter that looks real
    };
    // Runs for every chapter shown, so that the mark is kept with the text.
    std::function<void(const ReadChapter&)> chapterRead;
    // A chapter's text as it was kept when it was last fetched, shown when fetching it fails.
    struct KeptCopy {
        std::u16string paragraphs;
        QString fetched;      // when, as the reader reads a time
        std::u16string doubt; // why the kept text may not be the chapter; empty when it looked real
    };
    std::function<std::optional<KeptCopy>(const QString& indexAddress, int32_t position, const QString& address)>
        keptCopy;
    // Runs once an index has filled the chapter lists with at least one chapter.
    std::function<void(const Book&)> bookListed;
    // Asked before the exit button ends the program; false keeps it running.
    std::function<bool()> mayEnd;
    // Runs before the program ends by the exit button, so that what is read is kept.
    std::function<void()> ending;
    // The absolute address of the chapter in a row of the chapter lists: what the index page wrote,
    // resolved against the address the index page was finally read from. Reading and downloads both
    // take a chapter's address from here.
    std::u16string ChapterAddress(int row) const;
    const ReaderSettings& Settings() const { return settings_; }
    const std::vector<Sites::PageLayout>& Layouts() const { return layouts_; }
    MIYXMLHTTP::TransferEngine& Network() const { return network_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildHeaderBand();
    void BuildStatusBand();
    void BuildPaneRow();
    void BuildAddressBand();
    void BuildStoreFrame();
    void ConnectHandlers();
    // Before any control is made, so that accessibility never meets the window or a band without its role.
    static void InstallAccessibleRoles();
    void NameControls();
    void ConnectKeyboard();
    void ConnectReading();
    // The reading pane's keys and wheel; true when the event was handled.
    bool ReadingEvent(QObject* watched, QEvent* event);
    // The pane's text size, in tenths of a point.
    int TextSize() const;
    void SetTextSize(int tenths);
    void ShowTextSize();
    // Changes one of the reader's choices and keeps it for the next run.
    void Keep(Setting key, const QVariant& value);
    void ApplyNightMode();
    // Opens the chapter this many rows on in the chapter list, as a click on that row would.
    void StepChapter(int by);
    // Which of the two list panes shows: the catalogue pane, or the chapter-list pane behind it.
    bool CatalogueInFront() const;
    bool ShelfInFront() const;
    // Hides the shelf pane, the focus going from its list to the list pane in front.
    void PutShelfAway();

    float WindowWidth() const;
    float WindowHeight() const;
    void SetWindowWidth(float width);
    float PaneHeight() const;
    void FitPaneRow(float text4Margin);

    // Shared by the Read button and a catalogue pick; false when a newer open took over.
    bool OpenIndexPage(const OpenSequence::Token& open);
    // The status line after an index that failed to open.
    void ShowIndexFailure(const Failure& failure);
    // Empties both chapter lists and sets the counter back to "0".
    void EmptyChapterLists();
    // The page, or nothing once a newer open took over; pump() runs while it loads.
    std::optional<MIYXMLHTTP::FetchedPage> FetchPage(const QString& address, const OpenSequence::Token& open,
                                                     const std::function<void()>& pump);
    // Whether an absolute address (without fragment) is a chapter of the lists: where a chapter ends.
    bool ListsChapter(std::u16string_view page) const;
    // The same fetch for the pages an index or a chapter goes on to.
    MIYXMLHTTP::PageFetch FetchPageAt(const OpenSequence::Token& open, std::function<void()> pump);
    // The same fetch for a chapter's pages, where an HTTP error status is a failure.
    std::optional<MIYXMLHTTP::FetchedPage> FetchChapterPage(const QString& address, const OpenSequence::Token& open,
                                                            const std::function<void()>& pump);
    // "网站返回错误 HTTP 404" and what such a status means to a reader.
    static std::string HttpErrorText(long status);
    // Runs a handler's steps. A failure is shown, unless a newer open has taken over, and the program
    // goes on with what the earlier steps wrote; onFailure first mends what they wrote that is no
    // longer true (a loading caption, an old count).
    void RunHandler(const std::function<void()>& steps, const OpenSequence::Token& open,
                    const std::function<void(const Failure&)>& onFailure = {});
    // Shows a chapter in the reading pane as the reader's reading settings ask.
    // notice, when not empty, is a line of its own above the chapter.
    void ShowChapter(const QString& title, const std::u16string& text, const QString& notice = {});
    void ShowShownChapter();
    void ShowFailure(const Failure& failure);
    // A chapter click's steps, and what it shows when they fail.
    void ReadSelectedChapter(const OpenSequence::Token& open);
    bool ShowKeptCopy(const Failure& failure, const OpenSequence::Token& open);
    // Counts a page of the address's host that a layout claimed: read, or missed with what it lacked. The
    // third miss in a row fails with a message that says the site may have changed.
    void CountLayoutRead(std::u16string_view address, Module1::PagePart part,
                         const std::optional<Module1::LayoutMiss>& miss);
    void ShowUnexpectedFailure(const char* what);

    ReaderSettings settings_;
    std::vector<Sites::PageLayout> layouts_;
    MIYXMLHTTP::TransferEngine& network_;
    Form1Seams seams_;
    bool systemMove_ = false;
    OpenSequence indexOpens_;
    OpenSequence chapterOpens_;
    StoreList chapterAddresses_;
    StoreCaption chapterCounter_{QStringLiteral("0")};
    StoreList catalogueAddresses_;
    QString addressHint_;  // the address entry's starting text
    QString indexAddress_; // the index page that filled the chapter lists
    // The chapter the pane shows, as it was read, so that a change of how it is shown needs no fetch.
    struct ShownChapter {
        QString title;
        std::u16string text;
        QString notice;
    } shownChapter_;
    Book listedBook_;
    Module1::LayoutMisses layoutMisses_;
    Module1::KeptChapters readChapters_; // the chapters of the listed book read so far that look real
    // The reading pane's choices, as actions: each has its key and stands in the pane's context menu.
    QAction* biggerText_ = nullptr;
    QAction* smallerText_ = nullptr;
    QAction* usualText_ = nullptr;
    QAction* nextChapter_ = nullptr;
    QAction* previousChapter_ = nullptr;
    QAction* nightMode_ = nullptr;
    QAction* tidyParagraphs_ = nullptr;
    std::vector<std::pair<QWidget*, QPalette>> dayPalettes_; // the panes as they are by day
};
