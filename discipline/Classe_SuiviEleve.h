#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDocumentEleve;

// One follow-up entry of a pupil (SUIVI_ELEVE).
class TSuiviEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int TYPE_SUIVI = 0;
    TDateTime DATE;
    QString REMARQUE;
    QString CODE_USER;
    int ANNEE_SCOLAIRE = 0;
};

// Every follow-up entry of one school year, of all pupils, in the
// database's order: each reader orders them itself.
class TSuivisEleves : public TDistributor
{
public:
    explicit TSuivisEleves(int anneeScolaire);
    TSuiviEleve *GetItem(int index) const { return static_cast<TSuiviEleve *>(Items[index]); }

protected:
    void WriteItem(int index) override;
    void LoadItems() override;
    void SetSQL() override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }

private:
    int m_annee;
};

// One of the twelve entry types: its toolbar family, its dialog caption,
// its picture in the follow-up icon list and its label in the history report.
struct TTypeSuivi
{
    int Code;
    int Famille;
    const char *Bouton;
    const char *Choix;
    int Icone;
    const char *LibelleRapport;
};
constexpr int kNombreTypesSuivi = 12;
// Null outside 0 to 11.
const TTypeSuivi *TypeSuivi(int code);
int IconeSuivi(int code); // -1 outside the table
QString LibelleRapportSuivi(int code);

// The entry dialog's choices, in their order on screen.
enum class TChoixSuivi { Envoyer, Recu, Absent };
// The choice ticked when the dialog opens on that kind.
TChoixSuivi ChoixInitialSuivi(int kind);
// The captions of the choices the kind offers: one, two or three.
QStringList ChoixSuivi(int kind);
// The stored code for the kind's family and the ticked choice.
int CodeSuiviChoisi(int kind, TChoixSuivi choix);
// The stored description: every CR LF pair becomes one blank.
QString RemarqueSuivi(const QString &texte);
// The last accepted event date: 15 September after the year's start.
TDateTime DateFinSuivi(int anneeScolaire);

// Why the dialog refuses to close with OK.
enum class TRefusSuivi { Aucun, Description, Date };
TRefusSuivi VerifieSuivi(const QString &description, TDateTime date, TDateTime debut, TDateTime fin);
QString MessageRefusSuivi(TRefusSuivi refus);

// An item of a pupil's history: an entry or a row of the document log.
struct TElementHistorique
{
    QString DateTexte; // "dd/mm/yyyy"; empty for a log row never sent
    TSuiviEleve *Suivi = nullptr;
    TDocumentEleve *Document = nullptr;
};
// The pupil's entries, then the log's rows, unordered.
QList<TElementHistorique> ElementsHistorique(const TSuivisEleves &suivis, int eleveId,
                                             const QList<TDocumentEleve *> &documents);
// Newest first by the exchange sort (same-day items keep the order it gives
// them); items without a readable date last, in their order.
void TriHistorique(QList<TElementHistorique> &elements);

// The history picture of an SMS by the school's route and the delivery
// state; -1 when the route assigns none.
int IconeSms(int route, int statut);
// The picture of a log row: 0 letter, 2 e-mail, an SMS by IconeSms.
int IconeDocument(const TDocumentEleve &document, int route);

// The history's "Utilisateur" cell: "NOM PRENOM" of the user with that code
// (case ignored), else the code itself; empty for a blank code.
QString NomUtilisateurSuivi(const QString &code);
