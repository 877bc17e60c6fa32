#pragma once

#include "documents/CardModel.h"
#include "documents/CardPrinting.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

class TEcole;
class TEleve;
class TPagePrinter;

// A picture of the card's mock-up: its picture stretched over the control.
class TCardPicture : public QWidget
{
public:
    explicit TCardPicture(QWidget *parent);
    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

// One registered component of the card.
struct TCompoCarte
{
    QString Libelle;
    QString Code;
    bool IsCustom = false;
    QWidget *Control = nullptr; // TCardPicture or QLabel, owned by the card panel
};

// The student card: the layout of one school level read from CARTE, shown
// as a mock-up of widgets at three pixels a millimetre (a white panel, the
// cut line, pictures and "Tahoma" labels) inside a host the caller owns.
// The designer edits it, the card window fills it with a pupil, and the
// print layouts read the positions and fonts back from its controls.
// Freeing it leaves the mock-up to its host.
class TCarte
{
public:
    // Loads the card's row, then each component's; IsValid false (after
    // the loader's message and "Impossible de créer la carte d'étudiant.")
    // when the card's row is missing. The pictures are copied.
    TCarte(QWidget *host, int left, int top, const QImage &photo, const QImage &background, bool fondamental);
    TCarte(const TCarte &) = delete;
    TCarte &operator=(const TCarte &) = delete;

    bool Fondamental = false;
    bool IsValid = false;
    int CardHeight = 0, CardWidth = 0; // millimetres
    int MaxHeight = 100, MaxWidth = 100;
    int Count = 0;
    std::array<TCompoCarte, kCardComponentCount> Components;
    QFrame *CardPanel = nullptr;
    QFrame *Border = nullptr;
    TCardPicture *PhotoImage = nullptr;
    TCardPicture *BackgroundImage = nullptr;
    TCardPicture *BarcodeImage = nullptr;
    QImage PhotoBitmap;
    QImage BackgroundBitmap;
    double PhotoRatio = 0;
    QString SchoolName;
    int Zoom = 3;
    bool Modified = false;
    // The layout as loaded, then as last saved: what a save is conditioned on.
    TCardLayoutShown Affiche;

    // The component's row of the card's level (CardLayoutFlag).
    void LoadComponent(const QString &code, TInfoComposant &info);
    void ListComponents(QStringList &list) const;
    // Read back from the control (pixels / 3, rounded). Index 0..Count-1.
    void GetComponentInfo(int index, TInfoComposant &info) const;
    // The index of a registered code; -1 when the card has none.
    int IndexOf(const QString &code) const;

    void SetCardHeight(int mm);
    void SetCardWidth(int mm);
    void SetComponentVisible(int index, bool shown);
    // False for a hidden component, and when it already sticks out beyond
    // MaxX (it is pulled back to MaxX, the move ignored).
    bool MoveComponent(int index, int x, int y);
    void ResizeImage(int index, int width, int height);
    // A size that would push the label beyond its new MaxX is refused (the
    // old size kept) yet the card counts as modified.
    void SetLabelFont(int index, int size, std::uint8_t style, int colour);
    void SetCustomText(int index, const QString &text);
    void SetLabelsTransparent(bool transparent);
    void ShowBorder(bool shown);
    void SetBackground(const QImage &picture);

    // Writes the layout (and the designer's settings, when given) in one
    // transaction. True, Modified cleared.
    bool Save(const TCardSettingsChange &settings = {});

    // The pupil's values in the labels (SORTIE coloured with colourExit).
    void ShowStudent(TEleve &eleve, bool colourExit);

    // False when a visible CODEBAR is 34 mm wide or less (Codabar).
    bool IsBarcodeWideEnough() const;
    void DrawBarcodeSample(TCardPicture *image, const QString &text, int module);
    void DrawBarcode(QImage &bitmap, const QString &text);

    // What the print layouts read: the visible components as now shown.
    TCardPrintModel PrintModel() const;

    // The layouts on a page printer. Each returns one entry per printed
    // card when `log` is set (hand them to RegisterCardLogs), none otherwise.
    TCardLogEntries PrintCards(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log,
                               bool colourExit);
    TCardLogEntries PrintDocuCard(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log,
                                  const QImage &logo);
    TCardLogEntries PrintMembershipCard(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log,
                                        const QImage &logo);
    TCardLogEntries PrintLetter6(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log);
    TCardLogEntries PrintLetter8(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log);
    TCardLogEntries PrintPremiumA4(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log);

private:
    TCardLogEntries Print(TCardStock stock, TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole,
                          bool log, bool colourExit, const QImage &logo);
    void Register(const TInfoComposant &info, const QString &code, QWidget *control);
    TCardPicture *AddPicture(const TInfoComposant &info, const QString &code, const QImage &picture);
    QLabel *AddLabel(const TInfoComposant &info, const QString &code);
    // The label's size from its caption and font.
    void FitLabel(QLabel *label) const;
    bool IsPicture(int index) const;
    int Mm(int pixels) const;
};

// The label's font size in points (kept beside its pixel size).
int CardLabelPointSize(const QLabel *label);
