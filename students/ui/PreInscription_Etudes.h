#pragma once

#include "core/base/TDateTime.h"
#include "students/ui/PagePreInscription.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QWidget;
class TEcole;

// The studies page of the pre-enrolment wizard (wpInformationEtudes): class,
// grid, sub-class, site, date, languages and course of the study row.
class TPagePreInscriptionEtudes : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionEtudes(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    bool PeutQuitter(bool enAvant) override;
    void Montre(bool enAvant) override;

    // On leaving the welcome page: the texts of the route (a class change or
    // an enrolment), the sites of the working year and the date.
    void PrepareOperation(TEcole *travail, bool changementClasse, TDateTime date);
    // The wizard page's title and subtitle for the route prepared.
    QString Titre() const { return m_titre; }
    QString SousTitre() const { return m_sousTitre; }
    // The class codes again (CLASSE may have changed since).
    void RemplitClasses();
    // The grid is optional for nursery and primary years and in the
    // specialised layout.
    static bool GrilleRequise(const QString &classeCode, bool specialise);

    QComboBox *cmbCodeClasse = nullptr;
    QComboBox *cmbCodeGrille = nullptr;
    QLabel *lblAnnee = nullptr;
    QLabel *lblGrille = nullptr;
    QLineEdit *edSousClasse = nullptr;
    QComboBox *cmbImplantation = nullptr;
    QLabel *lblDateInscription = nullptr;
    QDateEdit *dtInscription = nullptr;
    QLabel *lblEntete = nullptr;
    QLabel *lblLM1 = nullptr;
    QLabel *lblLM2 = nullptr;
    QLabel *lblLM3 = nullptr;
    QComboBox *cmbLM1 = nullptr;
    QComboBox *cmbLM2 = nullptr;
    QComboBox *cmbLM3 = nullptr;
    QComboBox *cmbReligion = nullptr;
    QWidget *pnlTypeMaturite = nullptr;
    QLineEdit *edType = nullptr;
    QLineEdit *edMaturite = nullptr;

public Q_SLOTS:
    void cmbCodeClasseChange();
    void cmbCodeGrilleChange();

private:
    void AppliqueDisposition();
    void CouleurGrille();

    QString m_titre;
    QString m_sousTitre;
};
