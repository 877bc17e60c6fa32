#pragma once

#include "childcare/ResumeActivite.h"

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QPushButton;
class QTreeWidgetItem;
class QTextEdit;
class QTreeWidget;
class TActivite;
class TActiviteEleve;
class TAllUsers;
class TDocUser;
class TEcole;
class TRapport2;

// "Validation des activitées parascolaires": the head's list of the outings
// waiting for validation or of every submitted one, the request of the
// selected outing as a summary or as its classes and pupils, the decisions
// (accept, refuse, ask for a revision, modify through the drafting wizard)
// and the three documents (request, parents' notice, attendance list).
// Rows hold activity ids, never pointers: "Actualiser la liste" frees the
// year's collections. 6026 offers the documents of the selected outing,
// 6028 prints the one chosen; 6039 takes the new year; 6060 reloads.
class TFrmActivitePedagogique : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmActivitePedagogique(QWidget *parent = nullptr);
    ~TFrmActivitePedagogique() override;

    // Nothing is read before the window is shown.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }

    // The waiting view, loaded.
    void FormShow();
    bool VueHistorique() const { return m_historique; }
    // The current view's list read again from the database.
    void Actualiser();
    void AfficheEnAttente();
    void AfficheHistorique();

    // The selected row's activity id, 0 for none; selects a row (false when
    // the list has no such id).
    int ActiviteSelectionnee() const;
    bool SelectionneActivite(int activiteId);
    TActivite *Activite(int activiteId) const;
    // The selected outing's summary as shown; empty without one.
    const TResumeActivite &Resume() const { return m_resume; }

    void Accepter();
    void Refuser();
    void DemanderRevision();
    void Modifier();

    // The sorted class labels of the activity's participants found in the
    // year; returns their count.
    static int GetClassesParticipantes(TEcole *ecole, int activiteId, QStringList &liste);

    // The three documents; nothing for a null activity.
    void ImprimeDemande(TActivite *activite);
    void ImprimeAvisParents(TActivite *activite);
    void ImprimeListePresences(TActivite *activite);

    // What the documents are made of, for the prints and the tests.
    std::unique_ptr<TRapport2> RapportDemande(TActivite *activite) const;
    std::unique_ptr<TRapport2> RapportListePresences(TActivite *activite) const;
    // The data lines of the notice (declaration, <Root>, the <Eleve .../>
    // records, </Root>) for the document model.
    QStringList DonneesAvisParents(TActivite *activite, const TDocUser &modele) const;

    QPushButton *btnEnAttente;
    QPushButton *btnToutes;
    QPushButton *btnActualiser;
    QPushButton *btnAccepter;
    QPushButton *btnRefuser;
    QPushButton *btnModifier;
    QPushButton *btnRevision;
    QPushButton *btnModifierHistorique;
    QPushButton *btnAfficherEleves;
    QCheckBox *chkPassees;
    QWidget *pnlEnAttente;
    QWidget *pnlHistorique;
    QTreeWidget *lvActivites;
    QTreeWidget *tvEleves;
    QTextEdit *reResume;

    // The row's data: the activity id, and the state picture of the history
    // (0 accepted, 1 refused, 2 waiting, 3 over and accepted, 4 over and refused).
    static constexpr int RoleActivite = Qt::UserRole;
    static constexpr int RoleImage = Qt::UserRole + 1;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
    // The list's own sorting: a press chooses the column, a release reverses
    // the direction, a release on the header sorts.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What one fill of the list reads once for all its rows.
    struct TRemplissage;
    void ChargeListe();
    bool ChargeHistorique(TRemplissage &r);
    void AjouteLigne(TRemplissage &r, TActivite *a, int image, bool gris);
    void Trie();
    void TrieLignes(QList<QTreeWidgetItem *> &lignes);
    void AjusteColonnes();
    int CompareLignes(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const;
    void RemplitDetails();
    void RemplitArbre(TActivite *a);
    void RemplitResume(TActivite *a);
    void VideDetails();
    void BasculeEleves(bool eleves);
    void MetsAJourBoutons();
    bool EnregistreDecision(TActivite *a);
    TActivite *ActiviteCourante(bool message);
    QString NomOrganisateur(const TActivite &a, std::unique_ptr<TAllUsers> &users) const;
    void OffreImpression();
    void Imprime(int rapport);

    TEcole *m_ecole = nullptr;
    bool m_historique = false;
    bool m_chargement = false;
    // Column 2 is the date; the loads sort on it in the current direction.
    int m_colonneTri = 2;
    bool m_ascendant = true;
    TResumeActivite m_resume;
    // The history's state pictures, in their order; made on the first fill.
    QList<QIcon> m_images;
};

// "Validation des activités" on the "Activité" tab while PRJ_ACTIVI is on,
// docking the window.
void InstallActivitePedagogiqueCommand();

// The print offer of an outing's three documents (request, parents' notice,
// attendance list) made by `sender`; without an outing the user is told.
void OffreImpressionsActivite(QWidget *sender, int activiteId);
