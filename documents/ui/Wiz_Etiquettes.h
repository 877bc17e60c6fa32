#pragma once

#include "documents/Class_Etiquettes.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class TFrmEtiquettes2;

// Millimetre values are edited as "<number> mm".
// The number of a millimetre text ("12,25 mm", "12.25", " 7 mm "): false
// when what is left without "mm" is not a number.
bool ReadMillimetres(const QString &text, double *value);
// The value as the program shows a number (decimal comma), then " mm".
QString FormatMillimetres(double value);
// Leaving an edit: the value in general format with at most 4 significant
// digits, then " mm"; *ok false (text unchanged) when it is not a number.
QString NormaliseMillimetres(const QString &text, bool *ok);
// An arrow press: the text's value in tenths (an unreadable text counts as
// 0), one down when above 0, one up when below `maximum` tenths, shown again
// in millimetres.
QString StepMillimetres(const QString &text, bool up, int maximum);
// Tenths of the text's value, rounded; 0 when unreadable.
int MillimetreTenths(const QString &text);
inline constexpr int kMillimetresMaxDimension = 10000; // width, height, pitches: 1000 mm
inline constexpr int kMillimetresMaxMargin = 1000;     // margins and inner margins: 100 mm

// The wizard's values: each has its caption and its part of the sheet diagram.
enum class TEtiquetteValeur {
    Aucune,
    NbHorizontal,
    NbVertical,
    Largeur,
    Hauteur,
    MargeSuperieure,
    MargeLaterale,
    PasHorizontal,
    PasVertical,
    IntSuperieure,
    IntLaterale,
};

// A millimetre edit with its arrows (0.1 mm a press).
class TMillimetreEdit : public QWidget
{
public:
    TMillimetreEdit(TEtiquetteValeur valeur, int maximum, QWidget *parent = nullptr);
    TEtiquetteValeur Valeur;
    int Maximum;
    int Position = 0; // the arrows' value, in tenths
    QLineEdit *Edit;
    QToolButton *Up;
    QToolButton *Down;
};

// The sheet diagram of a page: a few labels on a sheet; the emphasised value
// is drawn with 2-pixel outlines, the others with 1.
class TEtiquetteSchema : public QWidget
{
public:
    explicit TEtiquetteSchema(QWidget *parent = nullptr);
    void SetEmphasis(TEtiquetteValeur valeur);
    TEtiquetteValeur Emphasis() const { return m_emphasis; }
    int PenWidth(TEtiquetteValeur valeur) const { return valeur == m_emphasis ? 2 : 1; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TEtiquetteValeur m_emphasis = TEtiquetteValeur::Aucune;
};

// "Assistant de gestion d'étiquettes": edits one label format page by page
// (counts, dimensions, sheet margins, pitches, content, inner margins, name
// and reference, end). Finish writes the values into the format; the
// previews work on a copy, so that Cancel leaves the format as it was.
class TWizEtiquettes : public QDialog
{
    Q_OBJECT

public:
    static const QStringList &TitresPages();
    static const QString kTitre;

    explicit TWizEtiquettes(TFrmEtiquettes2 *etiquettes, QWidget *parent = nullptr);
    ~TWizEtiquettes() override;

    // Fills the pages from the format, which Finish writes back.
    void LoadEtiquette(TEtiquette *format);
    // The values into `format`; the content too, unless the editor's first
    // line is the diagnostic keyword "KROMP".
    void SaveEtiquette(TEtiquette &format);
    // Set by the last save: the content's first line was "KROMP".
    bool IsDiagnostic() const { return m_diagnostic; }
    // The copy the previews print.
    const TEtiquette &Copie() const { return m_copie; }

    int PageIndex() const;
    void GoToPage(int index);
    // Emphasises a value: bold captions and 2-pixel outlines for it, normal
    // for the other value of its page.
    void Emphasise(TEtiquetteValeur valeur);
    // Previews the copy on the labels window, without or with frames.
    void Preview(bool withFrames);

    QLabel *lblEntete;
    QLabel *lblTitre;
    QStackedWidget *pages;
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnTerminer;
    QPushButton *btnAnnuler;

    QSpinBox *edtHorizontal;
    QSpinBox *edtVertical;
    TMillimetreEdit *mmLargeur;
    TMillimetreEdit *mmHauteur;
    TMillimetreEdit *mmMargeSuperieure;
    TMillimetreEdit *mmMargeLaterale;
    TMillimetreEdit *mmPasHorizontal;
    TMillimetreEdit *mmPasVertical;
    TMillimetreEdit *mmIntSuperieure;
    TMillimetreEdit *mmIntLaterale;
    QLineEdit *edtNom;
    QLineEdit *edtReference;

    QTextEdit *reContenu;
    QComboBox *cbPolice;
    QComboBox *cbTaille;
    QToolButton *btnGras;
    QToolButton *btnItalique;
    QToolButton *btnSouligne;
    QToolButton *btnGauche;
    QToolButton *btnCentre;
    QToolButton *btnDroite;
    QLabel *lblChamps;
    QListWidget *lstChamps;

    QLabel *lblBulle;
    QLabel *lblFinNom;
    QLabel *lblFinReference;
    QTextEdit *reApercu;
    QLabel *lnkSansCadre;
    QLabel *lnkAvecCadre;

    QLabel *Caption(TEtiquetteValeur valeur) const;
    TEtiquetteSchema *Schema(TEtiquetteValeur valeur) const;
    QList<TMillimetreEdit *> MillimetreEdits() const;
    // The help mark of a value (null when it has none); the code list's mark
    // for Aucune.
    QLabel *HelpMark(TEtiquetteValeur valeur) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Valeur
    {
        TEtiquetteValeur valeur = TEtiquetteValeur::Aucune;
        int page = 0;
        QLabel *caption = nullptr;
        QWidget *edit = nullptr;
        TEtiquetteSchema *schema = nullptr;
        QLabel *mark = nullptr;
        QString help;
    };
    QWidget *MakePage(int index);
    void AddValue(QWidget *page, class QGridLayout *grid, int row, TEtiquetteValeur valeur,
                  const QString &caption, QWidget *edit, TEtiquetteSchema *schema, const QString &help);
    void UpdateButtons();
    void FixPitches();
    void SyncArrows();
    void ShowBubble(QLabel *mark);
    void ApplyFormat(const class QTextCharFormat &format);
    void UpdateToolBar();
    void FillEndPage();
    void Step(TMillimetreEdit *edit, bool up);

    TFrmEtiquettes2 *m_etiquettes;
    TEtiquette *m_format = nullptr;
    TEtiquette m_copie;
    bool m_diagnostic = false;
    bool m_normalising = false;
    QList<Valeur> m_valeurs;
    QList<QLabel *> m_marques;
    QLabel *m_marqueChamps = nullptr;
};
