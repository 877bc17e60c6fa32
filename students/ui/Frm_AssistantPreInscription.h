#pragma once

#include "core/base/TDateTime.h"
#include "students/DonneesInscription.h"
#include "students/EtatPreInscription.h"

#include <QDialog>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QRadioButton;
class TEcole;
class TEleve;
class TPageCloture;
class TPagePassage;
class TPagePreInscription;
class TWizardPage;
class TWizardPages;

// "Assistant de préinscription": the office's one window for bringing a
// pupil into the school (next year or the current one), changing or deleting
// an enrolment, changing a pupil's class, moving the pupils into next year's
// classes, closing the year and printing the enrolment documents. Nothing is
// written before "Terminer".
class TFrmAssistantPreInscription : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAssistantPreInscription(QWidget *parent = nullptr);
    ~TFrmAssistantPreInscription() override;

    // The pupil selected in the main window (0 for none) and the year it
    // displays.
    void Initialise(int eleveId, int anneeAffichee);
    int ShowModal();

    // The wizard changed stored data: the main window reloads its year.
    bool Resultat() const { return m_resultat; }
    TEtatPreInscription &Etat() { return m_etat; }
    // The record the pages were last copied into.
    const TDonneesInscription &Donnees() const { return m_donnees; }
    TPagePreInscription *Page(const QString &nom) const { return m_pages.value(nom); }

    // Prints the enrolment documents and card the pages ask for, for the
    // pupil of that identifier in the working year; installed by the
    // documents' library. Without it nothing is printed and the user is told.
    using TImpression = std::function<void(TFrmAssistantPreInscription &wizard, int eleveId)>;
    static void SetImpression(TImpression impression);

    TWizardPages *wmWizard1;
    TWizardPage *wpAccueil;
    TWizardPage *wmEndPage;
    TWizardPage *wmClotureAnnee;
    TWizardPage *wmPassageDeClasse;
    TPagePassage *pagePassage;
    TPageCloture *pageCloture;
    QLabel *lblFin;

    QRadioButton *rbAjouter;
    QRadioButton *rbAjoutEncours;
    QRadioButton *rbModifier;
    QRadioButton *rbSupprimer;
    QRadioButton *rbChangeClasse;
    QRadioButton *rbClotureAnnee;
    QRadioButton *rbPassageDeClasse;
    QRadioButton *rbImprimer;

public Q_SLOTS:
    void FormShow();
    void rbAjouterClick();
    void rbAjoutEncoursClick();
    void rbModifierClick();
    void rbSupprimerClick();
    void rbChangeClasseClick();
    void rbClotureAnneeClick();
    void rbPassageDeClasseClick();
    void rbImprimerClick();
    void wmWizard1Finish();
    void wmWizard1Cancel();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void AjoutePageDonnees(const QString &nom, const QString &titre, const QString &sousTitre);
    void ChoisitOperation(TOperationPreInscription operation, QRadioButton *bouton);
    void Route(const QString &route);
    void EffacePages();
    void ChargePages();
    void StockePages();
    bool Sauve();
    bool Supprime();
    bool ChangeClasse();
    void Imprime(int eleveId);
    // A document or the card is ticked.
    bool DocumentsDemandes() const;
    QString NomAffiche() const;
    void RetrouveEleve();
    // With the selected pupil, the operation works in his year; without, it cannot go on.
    bool AvecEleve();
    TEcole *EcoleDeLEleve() const;
    void QuitteAccueil();

    TEtatPreInscription m_etat;
    TDonneesInscription m_donnees;
    std::unique_ptr<TEcole> m_courante;
    std::unique_ptr<TEcole> m_suivante;
    // The year object made again after a save, when it is neither of the two.
    std::unique_ptr<TEcole> m_rechargee;
    QMap<QString, TPagePreInscription *> m_pages;
    QString m_route;
    QMap<QString, QStringList> m_routes;
    int m_eleveId = 0;
    int m_anneeAffichee = 0;
    bool m_resultat = false;
};

// "Terminer" of the printing operation with no document ticked.
inline const QString kAucunDocumentPreInscription = QStringLiteral(
    "Aucun document n'est coché : cochez les documents à imprimer, puis cliquez sur « Terminer ».");

// The data pages, by their names.
TPagePreInscription *CreePagePreInscription(const QString &nom, TEtatPreInscription &etat, QWidget *parent);
// The studies page for the operation (its texts by route, the working
// year's sites, the date); the title and subtitle of its wizard page.
void PreparePageEtudes(TPagePreInscription *page, TEcole *travail, bool changementClasse, TDateTime date,
                       QString &titre, QString &sousTitre);

// What the pages ask to print at the end.
struct TChoixDocumentsPreInscription ChoixDocumentsPreInscription(const TFrmAssistantPreInscription &wizard);

// "Module de préinscription" of the main window's Signalétique tab.
void RegisterPreInscriptionCommand();
