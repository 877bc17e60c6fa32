#pragma once

#include "childcare/ResumeActivite.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TActivite;
class TEcole;
class TFrmMain;
class TQuioUser;

// "Suivi des activités scolaires": the outings a teacher or a user organises
// in the year, their request state and the summary of the one selected; add,
// modify and delete through the drafting wizard, prints through the
// validation window. Every rebuild reads the year's outings again, so rows
// hold identifiers.
class TFrmRecapitulatifActiviteProf : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapitulatifActiviteProf(QWidget *parent = nullptr);
    ~TFrmRecapitulatifActiviteProf() override;

    // `utilisateur` (copied) for a user's session, null for a teacher's.
    void InitActivites(TEcole *ecole, int professeurId, const TQuioUser *utilisateur);
    TEcole *Ecole() const { return m_ecole; }
    void ChargerActivites();
    void AfficherResume();
    const TResumeActivite &Resume() const { return m_resume; }

    void btnAjouterClick();
    void btnModifierClick();
    void btnSupprimerClick();
    // 0 the request, 1 the parents' notice, 2 the attendance list.
    void Imprime(int rapport);

    // The selected row's activity; 0 for none.
    int ActiviteSelectionnee() const;
    bool SelectionneActivite(int activiteId);
    // The state picture of a row, 0 to 4.
    int ImageDeLigne(int row) const;

    // Runs the drafting wizard modally; answers the activity it leaves
    // (0 when cancelled). Tests put a script in its place.
    using TLanceAssistant = std::function<int(TEcole *ecole, TActivite *activite, int professeurId,
                                              bool forceNouveau, TQuioUser *utilisateur)>;
    static void SetLanceAssistant(TLanceAssistant lance);

    QTreeWidget *tvActivites;
    QTextEdit *reResume;
    QPushButton *btnAjouter;
    QPushButton *btnModifier;
    QPushButton *btnSupprimer;
    QPushButton *btnRafraichir;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void OffreImpression();
    void ApresAssistant(int activiteId);
    TActivite *Selection() const;

    TEcole *m_ecole = nullptr;
    int m_professeurId = 0;
    std::unique_ptr<TQuioUser> m_utilisateur;
    TResumeActivite m_resume;
};

// From the "Activité" tab for the logged-in user, and from the teachers' tab
// for the logged-in teacher; both while activities are on (PRJ_ACTIVI).
void DockeRecapitulatifActiviteProf(TFrmMain &main);
void InstallRecapitulatifActiviteProfCommand();
