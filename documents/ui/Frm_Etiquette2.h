#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QScrollArea;
class QTextEdit;
class TClasse;
class TCodesDocuments;
class TEcole;
class TEleve;
class TEtiquette;
class TEtiquettes;
class TLabelReport;
class TPrintChoiceMessage;
class TWizEtiquettes;

// The cards' places in a scroll box `width` pixels wide: 258 x 170 panels at
// column x 278 + 10, row x 190 + 10; a card goes to a new row when the box's
// width - 35 is less than the previous card's left + width + 268.
QList<QPoint> EtiquetteCardPositions(int count, int width);
inline constexpr int kEtiquetteCardWidth = 258;
inline constexpr int kEtiquetteCardHeight = 170;
// The selected card's colour, 16764108 as 0x00BBGGRR (red 204, green 204, blue 255).
inline constexpr int kEtiquetteSelectionColour = 16764108;

// The label formats and the label codes of the labels window, made when the
// window is made (when absent) and freed when it closes; the wizard reads the
// same codes. Null while no labels window is open.
TEtiquettes *EtiquettesFenetre();
TCodesDocuments *CodesEtiquettesFenetre();

// "Gestionnaire d'étiquettes": every label sheet format as a card; the
// administration tool bar creates (6029), edits (6030) and deletes (6031)
// the selected format; the print button (6026) offers the classes and
// pupils to the print wizard and the choice (6028) prints the selected
// format in the report preview.
class TFrmEtiquettes2 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmEtiquettes2(QWidget *parent = nullptr);
    ~TFrmEtiquettes2() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }

    // Rebuilds the cards (the selection is cleared).
    void RefreshCards();
    // A click on a card or one of its controls.
    void SelectCard(QWidget *clicked);
    TEtiquette *SelectedFormat() const { return m_selected; }
    QList<QFrame *> Cards() const { return m_cards; }
    static QCheckBox *CardCheckBox(QFrame *card);
    static QLabel *CardLabel(QFrame *card);
    static QWidget *CardRectangle(QFrame *card);
    static QTextEdit *CardText(QFrame *card);
    static TEtiquette *CardFormat(QFrame *card);

    // The wizard's previews: the year's first 65 pupils on `format`.
    void PreviewEtiquette(TEtiquette *format, bool withFrames, bool diagnostic);
    // The report of the last print or preview, kept until the next one.
    TLabelReport *LastReport() const { return m_lastReport.get(); }
    // The pupils and classes of the last print choice.
    const QList<TEleve *> &ElevesImprimes() const { return m_eleves; }
    const QList<TClasse *> &ClassesImprimees() const { return m_classes; }

    void Nouveau();
    void Modifier();
    void Supprimer();

    QLabel *lblTitre;
    QScrollArea *ScrollBox1;

protected:
    void customEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *MakeCard(TEtiquette *format, QPoint at, QWidget *parent);
    bool Edite(TEtiquette *format);
    void OffreImpression();
    void Imprime(const TPrintChoiceMessage &choix);
    void Imprime(const TEtiquette &format, bool withFrames, bool diagnostic);
    void LibereGlobales();

    TEcole *m_ecole = nullptr;
    TEtiquette *m_selected = nullptr;
    QList<QFrame *> m_cards;
    QList<TEleve *> m_eleves;
    QList<TClasse *> m_classes;
    std::unique_ptr<TLabelReport> m_lastReport;
    bool m_ownsGlobals = false;
};

// "Gestionnaire d'étiquettes" on the main window's "Etablissement" tab and
// on "Signalétique" (where the secretariat's administration commands are):
// both dock the one window with the main window's year.
void RegisterEtiquettesCommands();
