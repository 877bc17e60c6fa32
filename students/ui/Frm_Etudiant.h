#pragma once

#include "core/base/TDateTime.h"
#include "model/student/Class_Eleve.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTabWidget;
class TEcole;
class TEleve;
class TFrmMain;
class TLibSorties;
class TPageDonneesGenerales;
class TPageResponsable1;
class TPageResponsable2;
class TPageEtudes;
class TPageNotes;
class TPageHistorique;
class TPageSortie;
class TPageTransport;
class TPageDivers;
class TPageEtudiant;
class TModeleDocument;
class TPrintChoiceMessage;
class QTreeWidget;

// What the window shows of the pupil besides its editable controls: one
// record made afresh at each display, never written back.
struct TInfoEleveAffiche
{
    QString CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, CODE_RELIGION, CODE_LANGUE, IMPLANTATION, CODE_LANGUE_2,
        CODE_LANGUE_3, CODE_INTEXT, ANCIENNE_ECOLE, DEGRE, ANNEE, DESCRIPTIF, ADRESSE, NUMERO, CODE_POSTAL,
        LOCALITE, TEL_BUREAU, TEL_DOMICILE, NOM_RESPONSABLE, PRENOM_RESPONSABLE, NOM, PRENOM, NUM_CTI, SEXE,
        LIEUNAISSANCE, PAYSNAISSANCE, NATIONALITE, NOTES, CodePays, LIBELLEANNEE, BOITE, MATRICULE, MAIL_ELEVE;
    TDateTime INSCRIPTION_DATE;
    TDateTime DATE_SORTIE;
    TDateTime DATENAISSANCE;
};

// The student record window, docked by the main window: one pupil of the
// displayed year, page by page. Each control writes its value when it is
// left, clicked or chosen; the notes page keeps its typing until saved (its
// own button or the main window's "Enregistrer"), and asks before the pupil
// goes.
class TFrmEtudiant : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmEtudiant(QWidget *parent = nullptr);
    ~TFrmEtudiant() override;

    // The year shown, handed by the main window; never owned.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    // The pupil shown, or null.
    TEleve *Eleve() const { return m_eleve; }
    // A pupil is shown (the display is on and a pupil set).
    bool EleveAffiche() const { return m_affichageActif && m_eleve; }
    // True while the display routine fills the controls.
    bool Chargement() const { return m_chargement; }
    // The year's exit-permission kinds, taken from the main window's year.
    TLibSorties *LibSorties() const { return m_libSorties; }
    // The logged-in user's AUTORISATION bits, read at each showing.
    int Autorisation() const { return m_autorisation; }

    // The rules of the pages.
    // The window shows the main window's own year object.
    bool MemeAnneeQueMain() const;
    // The user may change data (the year is not read-only for him).
    bool PeutModifier() const;
    bool AnneePassee() const;
    // The logged-in user's code.
    QString CodeUtilisateur() const;
    // The rule that shows the two platform panels (rights and year).
    bool PanneauxPlateforme() const { return m_panneauxPlateforme; }

    // One of the second responsable's address warnings was shown; cleared by
    // a valid click.
    bool FAvertissement = false;
    int DernierEleveId = 0;
    TInfoEleveAffiche cdsInfoEleve;

    // Fills the header and the active page; nothing without a pupil.
    void AfficheEleve();
    // The main window's "Enregistrer" (6032): the control being typed in is
    // left, so that its page writes it as leaving does, and the notes typed
    // are saved. False when a write was refused (its setter told why).
    bool EnregistreModifications();
    // Before the shown pupil goes: typing not saved yet asks "Voulez-vous
    // sauvegarder vos modifications ?"; Yes saves it, No drops it. False when
    // the save was refused and the typing is still there.
    bool DemandeSauvegarde();

    // The main window's tree: the selected pupil node's picture (6 struck
    // off, 5 free pupil, -1 none), or the node removed.
    void MarqueNoeudEleve(int image);
    void RetireNoeudEleve();

    // Controls.
    QWidget *panTitre;
    QLabel *lblTitre;
    QLabel *ImagePhoto;
    QLabel *imgFille;
    QLabel *imgGarcon;
    QLineEdit *edNom;
    QLineEdit *edPrenom;
    QLineEdit *edMatricule;
    QLineEdit *edAge;
    QTabWidget *pgControl;
    TPageDonneesGenerales *TabDonneeGenerale;
    TPageResponsable1 *TabAdresse;
    TPageResponsable2 *TabResponsable2;
    TPageEtudes *TabEtudes;
    TPageNotes *TabNotes;
    QWidget *TabFraisScolaires;
    TPageHistorique *TabHistorique;
    TPageSortie *TabSortie;
    TPageTransport *TabTransport;
    QWidget *TabRepas;
    TPageDivers *TabDivers;
    QWidget *panLMVResp1; // on the responsables' pages
    QWidget *panLMVResp2;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
    // Closing (another module window docked, the record undocked) asks as a
    // pupil change does, and stays open when the save was refused.
    void closeEvent(QCloseEvent *event) override;

    // The letters for unpaid fees offered after the general documents: the
    // year's Word models of family 12, in their order; made at each offer.
    QList<QPair<QString, TModeleDocument *>> FModelesCourrier;
    // The hidden data tree the documents are built on.
    QTreeWidget *ArbreImpression;

private:
    // The print exchange: the offer of the active page (6026) and the
    // chosen document (6028).
    void OffreImpression();
    void Imprime(const TPrintChoiceMessage &choix);
    void ImprimeDocumentGeneral(int index, const QList<TEleve *> &eleves, const QStringList &clesClasses);

    void FormShow();
    void SetAffichageActif(bool actif);
    void AppliquePanneauxPlateforme(bool visibles);
    void ActivePages();
    void OubliePupil();
    void QuitteControleEnCours();
    // `eleve` the pupil object the typing is for, or null once it is gone
    // (a change of year frees the year before telling the windows).
    bool DemandeSauvegardePour(TEleve *eleve);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TLibSorties *m_libSorties = nullptr;
    int m_autorisation = 0;
    bool m_chargement = false;
    bool m_affichageActif = false;
    bool m_panneauxPlateforme = false;
    int m_photoPour = 0; // ELEVE_ID whose picture the header shows
    TLigneInfoEleve m_ligneInfo;
};

// The fees and meals pages come with the libraries of those accounts, which
// register their makers before any window is made; without a maker the tab
// stays empty and hidden.
struct TPagesComptesEtudiant
{
    std::function<TPageEtudiant *(TFrmEtudiant &fenetre)> FraisScolaires;
    std::function<TPageEtudiant *(TFrmEtudiant &fenetre)> Repas;
};
TPagesComptesEtudiant &PagesComptesEtudiant();

// The matricule the header shows: with its check suffix for the
// administration's ordinary files, and for its special ones from the school
// year 2016 on; plain otherwise.
QString MatriculeAffiche(const TEleve &eleve);

// The command "Informations classe / élève" of the Signalétique tab.
void RegisterEtudiantCommand();
