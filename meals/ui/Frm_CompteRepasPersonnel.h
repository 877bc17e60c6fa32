#pragma once

#include "meals/ui/Frm_CompteRepas.h"

#include <QByteArray>

#include <memory>

class QLineEdit;
class QTreeWidget;
class TRapport;
class TPrintChoiceMessage;
class TRepasPaiement;
struct TRecuRepasPersonnel;

// "Compte individuel repas du membre du personnel": the meal account of the
// staff member selected in the main window's staff tree (6055), the pupil
// account's window in its staff variant (no platform, no transfer, no
// organisation, a quantity of meals entered at once).
class TFrmCompteRepasPersonnel : public TFrmCompteRepas
{
    Q_OBJECT

public:
    explicit TFrmCompteRepasPersonnel(QWidget *parent = nullptr);

    // The year and the member shown once the window is on screen (none: the
    // next 6055 names him).
    void Initialise(TEcole *ecole, TPersonnel *personnel);

    // The entry panel's "Quantité :".
    QLineEdit *edQuantite = nullptr;

    void SaisiePaiement(bool ajout);
    void SupprimePaiement();
    void SaisieRemboursement(bool ajout);
    void SupprimeRemboursement();
    // The receipt "Reçu" of a payment of the member shown, previewed.
    void ImprimeRecu(const TRepasPaiement &paiement);

    // The print wizard's offer (6026) and the document chosen (6028), over
    // the members chosen and the period kept until the next choice.
    void OffreRapports();
    void ImprimeRapport(const TPrintChoiceMessage &choix);
    void SetPeriodeImpression(TDateTime debut, TDateTime fin);
    void ImprimeApprovisionnement(const QList<TPersonnel *> &personnels);
    void ImprimeReleveRepas(const QList<TPersonnel *> &personnels);
    void ImprimeFacture(const QList<TPersonnel *> &personnels);
    void ImprimeReleveCompte(const QList<TPersonnel *> &personnels, bool facture);
    void ImprimeRecapRemboursements(const QList<TPersonnel *> &personnels);

protected:
    void showEvent(QShowEvent *event) override;
    bool RouteImpression(QEvent *event) override;

private:
    TPersonnel *m_aAfficher = nullptr;
    bool m_initialise = false;
    TDateTime m_debutImpression;
    TDateTime m_finImpression;
};

// The receipt's template "DocRecuPersonnel" (the school's own when it has one).
QByteArray ModeleRecuRepasPersonnel();
// The receipt over `arbre` (one node, the member), its lines set.
std::unique_ptr<TRapport> RapportRecuRepasPersonnel(const TRecuRepasPersonnel &recu, QTreeWidget *arbre);
// Built for the logged-in user (his code) and previewed.
void ImprimeRecuRepasPersonnel(QWidget &parent, const QString &codeUtilisateur, const TPersonnel &personnel,
                               const TRepasPaiement &paiement);

// The meals tab's command "SpeedButton41" (behind the meal module's version
// check): docked, the staff tree shown, the member selected in it handed over.
void DockeCompteRepasPersonnel(TFrmMain &main);
void InstallCompteRepasPersonnelCommand();
