#pragma once

#include "students/ui/PagePreInscription.h"

#include <QList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QTreeWidget;

// A "Oui" / "Non" pair stored 1 / 2, 0 when unanswered.
class TOuiNonPreInscription : public QWidget
{
public:
    TOuiNonPreInscription(const QString &nom, QWidget *parent);
    int Valeur() const;
    void SetValeur(int valeur);

    QRadioButton *rbOui = nullptr;
    QRadioButton *rbNon = nullptr;
};

// The exit permissions (wmInfoSortie): allowed, not allowed, or particular
// permissions ticked in the list of the school's kinds.
class TPagePreInscriptionSorties : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionSorties(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    bool PeutQuitter(bool enAvant) override;
    void Montre(bool enAvant) override;

    QRadioButton *rbAutorise = nullptr;
    QRadioButton *rbNonAutorise = nullptr;
    QRadioButton *rbExecption = nullptr;
    QTreeWidget *lstSortie = nullptr;

public Q_SLOTS:
    void rbAutoriseClick();
    void rbNonAutoriseClick();
    void rbExecptionClick();
    // Leaving any of the three: the list shows for the particular kind only.
    void rbAutoriseExit();

private:
    void RemplitListe();
    bool m_listeRemplie = false;
};

// The way of coming to school (wmTransport, specialised layout).
class TPagePreInscriptionTransport : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionTransport(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;

    // The way held by a weekday cell (ligne 0 "Arrivée", 1 "Départ"; jour 0
    // Monday to 4 Friday).
    int Cellule(int ligne, int jour) const { return m_jours[ligne][jour]; }

    QRadioButton *rbPied = nullptr;
    QRadioButton *rbVoiture = nullptr;
    QRadioButton *rbCar = nullptr;
    QRadioButton *rbMixte = nullptr;
    QWidget *pnlTransport = nullptr;
    QTableWidget *grdTransport = nullptr;
    QRadioButton *rbTabPied = nullptr;
    QRadioButton *rbTabVoiture = nullptr;
    QRadioButton *rbTabCar = nullptr;
    QPlainTextEdit *memTransportRemarque = nullptr;

public Q_SLOTS:
    void rbPiedClick();
    void rbMixteClick();
    // Column and row of the grid, the title row and column included.
    void grdTransportSelectCell(int colonne, int ligne);

private:
    void PeintCellules();
    int m_jours[2][5] = {};
};

// First health page (wmInfoSante1): the doctor, and the specialised sheet.
class TPagePreInscriptionSante1 : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionSante1(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    bool PeutQuitter(bool enAvant) override;
    void Montre(bool enAvant) override;

    // A whole number typed (blank is 0); false for anything else.
    static bool LitEntier(const QString &texte, int &valeur);

    QLineEdit *edMedecinNom = nullptr;
    QLineEdit *edMedecinTelephone = nullptr;
    QLineEdit *edMedecinRue = nullptr;
    QLineEdit *edMedecinCP = nullptr;
    QLineEdit *edMedecinLocalite = nullptr;
    QWidget *pnlSanteSpecialise = nullptr;
    QRadioButton *rbEtatTresBien = nullptr;
    QRadioButton *rbEtatBien = nullptr;
    QRadioButton *rbEtatMoyen = nullptr;
    QRadioButton *rbEtatInconnu = nullptr;
    TOuiNonPreInscription *rgHomeopathie = nullptr;
    QLineEdit *edGroupeSanguin = nullptr;
    QLineEdit *edPoids = nullptr;
    QLineEdit *edTaille = nullptr;
    QLineEdit *edPointure = nullptr;

private:
    int m_daltonien = 0;
};

// Second health page (wmInfoSante2): allergies, illnesses and tetanus.
class TPagePreInscriptionSante2 : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionSante2(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    bool PeutQuitter(bool enAvant) override;

    TOuiNonPreInscription *rgAllergie = nullptr;
    QLineEdit *edAllergieType = nullptr;
    QLineEdit *edAllergiePrecaution = nullptr;
    TOuiNonPreInscription *rgMaladieChronique = nullptr;
    QLineEdit *edMaladieChronique = nullptr;
    TOuiNonPreInscription *rgMaladieGrave = nullptr;
    QLineEdit *edMaladieGrave = nullptr;
    TOuiNonPreInscription *rgTetanos = nullptr;
    QLineEdit *edTetanosPremiereInjection = nullptr;
    QLineEdit *edTetanosDernierRappel = nullptr;
};

// Image rights (wmDroitImage).
class TPagePreInscriptionDroitImage : public TPagePreInscription
{
public:
    explicit TPagePreInscriptionDroitImage(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;

    TOuiNonPreInscription *rgPhotoIndividuelle = nullptr;
    TOuiNonPreInscription *rgPhotoGroupe = nullptr;
    TOuiNonPreInscription *rgPublicationInternet = nullptr;
    TOuiNonPreInscription *rgPublicationPapier = nullptr;
    TOuiNonPreInscription *rgUsagePO = nullptr;
    TOuiNonPreInscription *rgPresse = nullptr;
};

// Notes (wmInfoSupplementaire).
class TPagePreInscriptionNotes : public TPagePreInscription
{
public:
    explicit TPagePreInscriptionNotes(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;

    QPlainTextEdit *memNotes = nullptr;
};

// Previous school (wpAncienneEcole): a search in LISTE_ECOLE.
class TPagePreInscriptionAncienneEcole : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionAncienneEcole(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    void Montre(bool enAvant) override;
    // The school list again (on the operation's choice).
    void RemplitEcoles();

    QLineEdit *Edit1 = nullptr;
    QWidget *pnlListe = nullptr;
    QListWidget *ListBox1 = nullptr;
    QLineEdit *edEcoleAdresse = nullptr;
    QLineEdit *edEcoleCodePostal = nullptr;
    QLineEdit *edEcoleLocalite = nullptr;
    QPushButton *btnDelete = nullptr;
    QLineEdit *edDummy = nullptr;

public Q_SLOTS:
    void Edit1Change(const QString &texte);
    void ListBox1Click();
    void btnDeleteClick();
    void wpAncienneEcoleShow();

private:
    struct TEcoleListe
    {
        int Id = 0;
        QString Nom;
        QString Adresse;
        QString CodePostal;
        QString Localite;
        QString Entree() const { return Nom + QStringLiteral(" - ") + Localite; }
    };
    void Choisit(const TEcoleListe &ecole);
    void OublieChoix();
    void Filtre(const QString &texte);

    QList<TEcoleListe> m_ecoles;
    bool m_ecolesLues = false;
    bool m_choisie = false;
    int m_ecoleId = 0;
};

// The student card (wpCarteEtudiant).
class TPagePreInscriptionCarte : public TPagePreInscription
{
public:
    // Draws the preview of the card into the panel; false when it drew
    // nothing. Installed by the enrolment documents; none until then.
    using TApercuCarte = std::function<bool(QWidget *panApercuCarte, const TDonneesInscription &donnees,
                                            TEtatPreInscription &etat)>;
    static void SetApercuCarte(TApercuCarte apercu);
    static bool ApercuCarteInstalle();

    explicit TPagePreInscriptionCarte(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    // The frame, on showing the page with a pupil name, copies the pages
    // into the record and asks for the preview of it.
    void MontreApercu(const TDonneesInscription &donnees);

    QCheckBox *cbImprimeCarte = nullptr;
    QWidget *panApercuCarte = nullptr;
    QLabel *lblApercu = nullptr;
};

// What the user asked to print at the end: the frame's printing hook reads it.
struct TChoixDocumentsPreInscription
{
    QList<int> DocumentsUser; // DOCUMENT_USER_ID ticked
    bool ApprovisionnementRepas = false;
    bool FicheSignaletique = false;
    bool ChoixLangue = false;
    bool DroitImage = false;
};

// The canteen (wmCantineScolaire): the meal-account supply document.
class TPagePreInscriptionCantine : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionCantine(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &) override {}
    void Stocke(TDonneesInscription &) const override {}
    void AjouteChoix(TChoixDocumentsPreInscription &choix) const;

    QCheckBox *cbImprimeRepas = nullptr;
    QLabel *imgRepas = nullptr;

public Q_SLOTS:
    void cbImprimeRepasClick();
};

// The school's own documents (wpDocuments): one box per DOCUMENT_USER row of
// TYPE_DOC 0.
class TPagePreInscriptionDocuments : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionDocuments(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &) override {}
    void Stocke(TDonneesInscription &) const override {}
    void Montre(bool enAvant) override;
    // Rebuilt, not extended, when the operation changes.
    void RemplitDocuments();
    void AjouteChoix(TChoixDocumentsPreInscription &choix) const;
    QList<QCheckBox *> Cases() const { return m_cases; }

    QScrollArea *sbDocuments = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnSelectNone = nullptr;

public Q_SLOTS:
    void btnSelectAllClick();
    void btnSelectNoneClick();

private:
    QList<QCheckBox *> m_cases;
    bool m_rempli = false;
};

// The official documents (wmDocumentsOfficiels).
class TPagePreInscriptionDocumentsOfficiels : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionDocumentsOfficiels(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &) override {}
    void Stocke(TDonneesInscription &) const override {}
    void AjouteChoix(TChoixDocumentsPreInscription &choix) const;

    QCheckBox *cbFicheSignaletique = nullptr;
    QCheckBox *cbDocumentChoixLangue = nullptr;
    QCheckBox *cbDocumentDroitImage = nullptr;
    QLabel *imgFicheSignaletique = nullptr;
    QLabel *imgChoixLangue = nullptr;
    QLabel *imgDroitImage = nullptr;

public Q_SLOTS:
    void cbFicheSignaletiqueClick();
    void cbDocumentChoixLangueClick();
    void cbDocumentDroitImageClick();
};
