#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QToolButton;
class TCarte;
class TEcole;
class TEleve;

// The arrows of a number box: a click steps the box's number by one within
// Min..Max (a box that holds no number steps from the last good value),
// writes it into the box and then reports the click.
class TUpDown : public QWidget
{
    Q_OBJECT

public:
    TUpDown(QLineEdit *associate, int min, int max, QWidget *parent);

    QLineEdit *Associate() const { return m_associate; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetMin(int min) { m_min = min; }
    void SetMax(int max) { m_max = max; }
    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

    QToolButton *btnUp;
    QToolButton *btnDown;

Q_SIGNALS:
    void Clicked();

private:
    void Step(int delta);

    QLineEdit *m_associate;
    int m_min;
    int m_max;
    int m_last = 0;
};

// "Définition de la carte d'étudiant": the secretariat designs the student
// card of one level (the ordinary card, or the fundamental one when the
// main window is in fundamental mode): its size, which components show,
// where, how big, in which font, its background picture, and the two print
// settings. Docked by the main window; 6032 saves, 6026/6028 print the
// design as it is on screen, saved or not.
class TFrmCarte : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCarte(QWidget *parent = nullptr);
    ~TFrmCarte() override;

    // The year whose pupils the print offers (not owned; 6039 takes the
    // main window's new one).
    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEcole *Ecole() const { return m_ecole; }
    // Which layout and which background are edited; before the first showing.
    void SetFondamental(bool fondamental) { m_fondamental = fondamental; }
    bool Fondamental() const { return m_fondamental; }
    // The school image of the edited level's background: 4 fundamental, else 1.
    int BackgroundImageId() const { return m_fondamental ? 4 : 1; }

    // The edited card, from the first showing until the window closes.
    TCarte *Carte() const { return m_carte.get(); }
    int SelectedComponent() const;

    // "Liste des composants": a line a component, ticked when shown.
    QListWidget *chklstCompo;
    // "Carte"
    QLineEdit *edCarteHaut;
    TUpDown *updHaut;
    QLineEdit *edCarteLargeur;
    TUpDown *updLarg;
    QCheckBox *cbTransparent;
    // "Paramètres d'impression"
    QRadioButton *rbA4;
    QRadioButton *rbCarte;
    QRadioButton *rbOui;
    QRadioButton *rbNon;
    QLineEdit *edFormatImpress; // hidden: FRMT_CARTE, modified when it must be saved
    QLineEdit *edCouleur;       // hidden: COL_SORTIE
    // A label's settings.
    QFrame *PanComposant;
    QLabel *lblNomComposant;
    QLineEdit *edLblGauche;
    TUpDown *updLblGauche;
    QLineEdit *edLblHaut;
    TUpDown *updLblHaut;
    QLineEdit *edLblTaille;
    TUpDown *updLblTaille;
    QCheckBox *cbGras;
    QCheckBox *cbItalique;
    QCheckBox *cbSouligne;
    QLineEdit *edCustomLabel;
    QLineEdit *edCouleurTexte; // the font colour's swatch
    QPushButton *Button1;      // "...": the colour dialog
    // A picture's settings.
    QFrame *PanComposantImage;
    QLabel *lblNomComposant2;
    QLineEdit *edImgGauche;
    TUpDown *updImgGauche;
    QLineEdit *edImgHaut;
    TUpDown *updImgHaut;
    QLineEdit *edImgLarg;
    TUpDown *updImgLarg;
    QLineEdit *edImgHauteur;
    TUpDown *updImgHauteur;
    QCheckBox *cbRatio;
    QFrame *PanBackground;
    QPushButton *btnAjoutFait; // import
    QPushButton *SpeedButton1; // remove
    QPushButton *Button2;      // export
    // The grey working area the card is drawn on.
    QFrame *PanDesign;

    // The edited level's background as stored (null when none), and the
    // photo the mock-up shows.
    QImage ImgBackGround;
    QImage imgPhotoDefault;

    // Number boxes: the text on entering is remembered; on leaving the box is
    // checked (a number outside the arrows' limits becomes the nearest one,
    // anything else the remembered text, each said in a box) and applied.
    void RememberEditText(const QString &text) { m_enteredText = text; }
    void ValidateEdit(QLineEdit *edit, TUpDown *updown);
    void ShowComponent(int index);

    // The administration toolbar's save: the layout and the changed print
    // settings in one transaction.
    void Enregistrer();

public Q_SLOTS:
    void chklstCompoClick();
    void chklstCompoClickCheck(QListWidgetItem *item);
    void updHautClick();
    void updLargClick();
    void updLblPositionClick();
    void updImgPositionClick();
    void updImgLargClick();
    void updImgHauteurClick();
    void cbGrasClick();
    void edCustomLabelChange(const QString &text);
    void cbTransparentClick();
    void rbA4Click();
    void rbOuiClick();
    void Button1Click();
    void btnAjoutFaitClick();
    void SpeedButton1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct NumberBox
    {
        QLineEdit *edit;
        TUpDown *updown;
        void (TFrmCarte::*apply)();
    };
    void FormShow();
    void FreeCarte();
    void OffrirImpression();
    void Imprimer(QEvent *event);
    void SetPositionLimits(TUpDown *left, TUpDown *top, int index);
    void ShowSwatch(int colour);
    static int BoxValue(const QLineEdit *edit);

    std::unique_ptr<TCarte> m_carte;
    TEcole *m_ecole = nullptr;
    bool m_fondamental = false;
    QString m_enteredText;
    int m_swatchColour = 0;
    bool m_filling = false; // the controls are being filled from the card
    QList<NumberBox> m_numberBoxes;
    QButtonGroup *m_groupeFormat;
    QButtonGroup *m_groupeCouleur;
};

// Shared by the designer and the card window.
// True as soon as the pupils hold both a pupil of a fundamental class and
// one of another class.
bool ListMixesLevels(const QList<TEleve *> &eleves);
// The refusal when the school keeps two layouts and the pupils mix them.
QString CardMixedLevelsMessage();
// The question before printing with a bar code narrower than 35 mm; true
// to go on.
bool AskNarrowBarcodeContinue();
