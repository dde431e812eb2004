#pragma once

#include "caption_label.h"
#include "chapter_list_box.h"
#include "failure.h"
#include "form1_seams.h"
#include "multi_page.h"
#include "reader_settings.h"
#include "shape_widget.h"
#include "store_caption.h"
#include "store_list.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The reader's one window. Controls keep their names and are public, so that handlers and tests
// reach them as the window's own description names them.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(ReaderSettings settings, Form1Seams seams = {}, QWidget* parent = nullptr);

    // Header band.
    QFrame* Frame6;
    QPushButton* Command2;
    QLineEdit* Text2;
    CaptionLabel* Label11;
    CaptionLabel* Label4;
    CaptionLabel* Label10;
    CaptionLabel* Label5;
    ShapeWidget* Shape4;
    // Tab-and-status band.
    QFrame* Frame1;
    CaptionLabel* Label3;
    CaptionLabel* Label2;
    ShapeWidget* Shape1;
    CaptionLabel* Label7;
    CaptionLabel* Label6;
    ShapeWidget* Shape3;
    ShapeWidget* Shape2;
    // Pane row.
    QFrame* Frame5;
    QListWidget* List3;
    QFrame* Frame4;
    ChapterListBox* List1;
    QFrame* Frame2;
    QPlainTextEdit* Text4;
    // Address band.
    QFrame* Frame7;
    QLineEdit* Text5;
    QLineEdit* TextA;
    // Store frame, never shown: its lists and counter are stores, not widgets.
    QFrame* Frame3;
    StoreList* List2;
    StoreList* List4;
    StoreCaption* Label13;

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class ChapterListFill;

    void BuildHeaderBand();
    void BuildStatusBand();
    void BuildPaneRow();
    void BuildAddressBand();
    void BuildStoreFrame();
    void ConnectHandlers();

    float WindowWidth() const;
    float WindowHeight() const;
    void SetWindowWidth(float width);
    float PaneHeight() const;
    void FitPaneRow(float text4Margin);

    // Shared by the Read button and a catalogue pick; false when a newer open took over.
    bool OpenIndexPage(quint64 generation);
    // Empties both chapter lists and sets the counter back to "0".
    void EmptyChapterLists();
    bool IndexOpenIsCurrent(quint64 generation) const { return generation == indexGeneration_; }
    // The page, or nothing once stillWanted() says a newer open took over; pump() runs while it loads.
    std::optional<std::u16string> FetchPage(const QString& address, const std::function<bool()>& stillWanted,
                                            const std::function<void()>& pump);
    // The same as a fetch for the pages an index or a chapter goes on to.
    MIYXMLHTTP::PageFetch FetchPageAt(std::function<bool()> stillWanted, std::function<void()> pump);
    void PumpDuringIndexFetch();
    void PumpDuringFill();
    // Runs a handler's steps. A failure is shown, unless a newer open has taken over, and the program
    // goes on with what the earlier steps wrote.
    template <typename Steps, typename StillCurrent> void RunHandler(Steps steps, StillCurrent stillCurrent) {
        try {
            steps();
        } catch (const Failure& failure) {
            if (stillCurrent()) {
                ShowFailure(failure);
            }
        } catch (const std::exception& unexpected) {
            ShowUnexpectedFailure(unexpected.what());
        }
    }
    void ShowFailure(const Failure& failure);
    void ShowUnexpectedFailure(const char* what);

    ReaderSettings settings_;
    Form1Seams seams_;
    bool emptyingLists_ = false;
    bool systemMove_ = false;
    quint64 indexGeneration_ = 0;
    quint64 chapterGeneration_ = 0;
    StoreList chapterAddresses_;
    StoreCaption chapterCounter_{QStringLiteral("0")};
    StoreList catalogueAddresses_;
    QString indexAddress_;         // the index page that filled the chapter lists
    QElapsedTimer sinceListPaint_; // since the chapter list was last painted, or emptied by an open
};
