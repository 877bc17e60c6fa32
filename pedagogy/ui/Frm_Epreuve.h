#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QIcon;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TEpreuveEleve;
class TFrmMain;
class TMatiere;

// The integrated tests of the pupil selected in the main window: each
// test's date, type and result, the level and comment of every subject it
// covers, and the certificate of qualification. Every change is saved at
// once.
class TFrmEpreuve : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmEpreuve(QWidget *parent = nullptr);
    ~TFrmEpreuve() override;

    void Initialise(TEcole *ecole);

    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }

    QLabel *lblBanniere;
    QTabBar *TabVue;
    QStackedWidget *Pages;
    QWidget *TabInfoVide;
    QWidget *TabBulletinCompetenceAnnuel;
    QLabel *lblCertificat;
    QRadioButton *rbObtenu;
    QRadioButton *rbNonObtenu;
    QTreeWidget *TreePIA;
    QTreeWidget *TreeDateEpreuve;
    QTreeWidget *TreeTypeEpreuve;
    QTreeWidget *TreeResultat;
    QTreeWidget *TreeMatiere;
    QLabel *lblCommentaires;
    QPlainTextEdit *Memo1;

    void ShowPupil(TEleve *eleve);
    void ShowCertificate();
    void BuildGrids();

    // Handlers, public for the tests. `colonne` counts the first column.
    bool TreeMatiereEditing(QTreeWidgetItem *item, int colonne) const;
    void TreeMatiereEdited(QTreeWidgetItem *item, int colonne, const QString &choix);
    void TreeResultatEdited(int colonne, const QString &saisie);
    void TreeMatiereSelectionChanged(QTreeWidgetItem *item, int colonne);
    void Memo1Exit();
    void rbObtenuClick();
    void rbObtenuKeyDown(int key);

    // Prints the evaluation record of the pupils; the number of pupils
    // printed (0 after "Aucune information à imprimer").
    int PrintRecords(const QList<TEleve *> &eleves);

    // The test of a column of TreeResultat and TreeMatiere (null for the
    // first column) and the picture index a TreeMatiere cell shows ("1" to
    // "5", empty for none).
    TEpreuveEleve *EpreuveColonne(int colonne) const;
    static QString ImageCellule(const QTreeWidgetItem *item, int colonne);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OublieEleve();
    TMatiere *MatiereLigne(const QTreeWidgetItem *item) const;
    void MetImage(QTreeWidgetItem *item, int colonne, int image);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    QList<TEpreuveEleve *> m_colonnes;
    QTreeWidgetItem *m_itemCommentaire = nullptr;
    int m_colonneCommentaire = -1;
};

// The pictures of the four levels (1 "Maîtrisé" to 4 "Non acquis"), 5 the
// blank one of a subject not evaluated; null for anything else.
QIcon IconeNiveauEpreuve(int image);
// The padlock of a locked test.
QIcon IconeCadenas();

// The EAC button: the pupil's tests, or the UAA/EAC grid when the school's
// settings ask for it (EpreuveHooks).
void btnEACClick(TFrmMain &main);
// The teachers' tab button: the teachers' test evaluation window.
void btnEACProfClick(TFrmMain &main);
void RegisterEpreuveCommands();

// The UAA/EAC grid window, which the EAC button docks instead of the
// pupil's tests when GrilleQualification answers true.
struct TEpreuveHooks
{
    std::function<bool()> GrilleQualification;
    std::function<void(TFrmMain &)> OuvreEACDovuz;
};
TEpreuveHooks &EpreuveHooks();
