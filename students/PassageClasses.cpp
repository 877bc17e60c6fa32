// The class passage: the pupils of one year written into classes of the next.

#include "students/PassageClasses.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

// What the writers change in a loaded pupil, to undo when the transaction is
// rolled back: the objects must not claim what the database does not hold.
// The cached study is dropped rather than restored, so that it is read
// again as stored.
struct TEtatElevePassage
{
    TEleve *Eleve = nullptr;
    TDateTime DateSortie;
    bool FlgSortie = false;
};

void RestaureElevePassage(const TEtatElevePassage &etat)
{
    etat.Eleve->DATE_SORTIE = etat.DateSortie;
    etat.Eleve->FlgSortie = etat.FlgSortie;
    etat.Eleve->SetEtude(tEtudeEleve());
}

// The languages and course of each pupil's study of the year, from the row
// the pupil's own study record takes (the open one, else the latest exit,
// else the latest row), read in one statement for the whole passage.
struct TLanguesPassage
{
    QString Langue, Langue2, Langue3, Religion;
};

QHash<int, TLanguesPassage> LanguesPassage(int annee, const QSet<int> &eleves)
{
    QHash<int, TLanguesPassage> langues;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ELEVE_ID, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, CODE_RELIGION FROM ETUDES "
        "WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY ELEVE_ID, CASE WHEN DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
        "DATE_SORTIE DESC, ETUDE_ID DESC"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        if (!eleves.contains(id) || langues.contains(id))
            continue;
        langues.insert(id, {q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString(),
                            q.Fields(4).AsString()});
    }
    return langues;
}


void PassageTexte(TQuery &q, const char *nom, const QString &valeur)
{
    TParam &p = q.ParamByName(QLatin1String(nom));
    if (valeur.isEmpty())
        p.Clear();
    else
        p.SetAsString(valeur);
}

// The rows of the passage, as the year's study writers write them (the new
// year's open row of the pupil updated, else one added; the old row closed
// as the exit writer closes it), with statements prepared once, the new
// identifiers drawn at once and the server's time read once: a passage
// moves whole years of pupils. In the caller's transaction; raises on the
// first refusal.
int EcritPassage(TEcole &ancienne, TEcole &nouvelle, const QList<TMouvementPassage> &mouvements,
                 const QHash<int, TLanguesPassage> &langues, bool fermerAncienne, const QString &nomEcole)
{
    ExigeDroit();
    const TDateTime maj = DataModule1->GetServerDateTime();
    const TDateTime debutNouvelle = nouvelle.GetDateDebutAnnee();
    const TDateTime finAncienne = ancienne.GetDateFinAnnee();

    QHash<int, int> ouvertes; // the new year's open row of each pupil, the first one
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, ETUDE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee "
                                   "AND DATE_SORTIE IS NULL ORDER BY ETUDE_ID DESC"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(nouvelle.AnneeScolaire);
        q.Open();
        for (; !q.Eof(); q.Next())
            ouvertes.insert(q.Fields(0).AsInteger(), q.Fields(1).AsInteger());
    }
    int nouvelles = 0;
    for (const TMouvementPassage &m : mouvements)
        nouvelles += ouvertes.contains(m.Eleve->ELEVE_ID) ? 0 : 1;
    int prochainId = nouvelles > 0 ? DataModule1->NextCounters(QStringLiteral("ETUDES"), nouvelles) : 0;

    static const QString kColonnes = QStringLiteral(
        "ELEVE_ID = :iEleveId, CLASSE_CODE = :sClasse, GRILLE_CODE = :sGrille, INSCRIPTION_DATE = :dInscription, "
        "SOUS_CLASSE = :sSousClasse, CODE_RELIGION = :sReligion, CODE_LANGUE = :sLangue, "
        "CODE_IMPLANTATION = :sImplantation, CODE_LANGUE_2 = :sLangue2, CODE_LANGUE_3 = :sLangue3, "
        "ANCIENNE_ECOLE = :sAncienne, TITULAIRE_ID = NULL, ANNEE_SCOLAIRE = :iAnnee, DATE_MAJ = :dMaj");
    TQueryInternal ajout, miseAJour, fermeOuverte, fermeDatee;
    ajout.SQL().Add(QStringLiteral(
        "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, INSCRIPTION_DATE, SOUS_CLASSE, "
        "CODE_RELIGION, CODE_LANGUE, CODE_IMPLANTATION, CODE_LANGUE_2, CODE_LANGUE_3, ANCIENNE_ECOLE, "
        "ANNEE_SCOLAIRE, DATE_MAJ) VALUES (:iEtudeId, :iEleveId, :sClasse, :sGrille, :dInscription, "
        ":sSousClasse, :sReligion, :sLangue, :sImplantation, :sLangue2, :sLangue3, :sAncienne, :iAnnee, "
        ":dMaj)"));
    miseAJour.SQL().Add(QStringLiteral("UPDATE ETUDES SET ") + kColonnes +
                        QStringLiteral(" WHERE ETUDE_ID = :iEtudeId"));
    const QString ferme = QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie, DATE_MAJ = :dMaj "
                                         "WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnnee AND ");
    fermeOuverte.SQL().Add(ferme + QStringLiteral("DATE_SORTIE IS NULL"));
    fermeDatee.SQL().Add(ferme + QStringLiteral("DATE_SORTIE = :dAncienne"));
    for (TQuery *q : {static_cast<TQuery *>(&ajout), static_cast<TQuery *>(&miseAJour),
                      static_cast<TQuery *>(&fermeOuverte), static_cast<TQuery *>(&fermeDatee)})
        q->SetKeepPrepared(true);

    int dernier = 0;
    for (const TMouvementPassage &m : mouvements) {
        const int id = m.Eleve->ELEVE_ID;
        const TLanguesPassage l = langues.value(id);
        // The new row first: a pupil is never left without a class.
        const auto ouverte = ouvertes.constFind(id);
        TQuery &ecrit = ouverte == ouvertes.constEnd() ? static_cast<TQuery &>(ajout) : miseAJour;
        ecrit.ParamByName(QStringLiteral("iEtudeId"))
            .SetAsInteger(ouverte == ouvertes.constEnd() ? prochainId++ : *ouverte);
        ecrit.ParamByName(QStringLiteral("iEleveId")).SetAsInteger(id);
        PassageTexte(ecrit, "sClasse", m.Classe->ClasseCode);
        PassageTexte(ecrit, "sGrille", m.Classe->GrilleCode);
        ecrit.ParamByName(QStringLiteral("dInscription")).SetAsDateTime(debutNouvelle);
        PassageTexte(ecrit, "sSousClasse", m.Classe->SousClasse);
        PassageTexte(ecrit, "sReligion", l.Religion);
        PassageTexte(ecrit, "sLangue", l.Langue);
        PassageTexte(ecrit, "sImplantation", m.Classe->CodeImplantation);
        PassageTexte(ecrit, "sLangue2", l.Langue2);
        PassageTexte(ecrit, "sLangue3", l.Langue3);
        PassageTexte(ecrit, "sAncienne", nomEcole);
        ecrit.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(nouvelle.AnneeScolaire);
        ecrit.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(maj);
        ecrit.ExecSQL();
        if (fermerAncienne) {
            const TDateTime avant = m.Eleve->DATE_SORTIE;
            TQuery &q = avant.IsZero() ? static_cast<TQuery &>(fermeOuverte) : fermeDatee;
            q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(finAncienne);
            q.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(maj);
            q.ParamByName(QStringLiteral("iEleveId")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ancienne.AnneeScolaire);
            if (!avant.IsZero())
                q.ParamByName(QStringLiteral("dAncienne")).SetAsDateTime(avant);
            q.ExecSQL();
            if (q.RowsAffected() == 0)
                throw Exception(m.Eleve->GetNomPrenom() +
                                QStringLiteral(" : cet élève n'etait déjà plus inscrit dans l'établissement."));
        }
        dernier = id;
    }
    return dernier;
}

} // namespace

void AnneesPassage(int anneeAffichee, int anneeActive, int &ancienne, int &nouvelle)
{
    if (anneeAffichee < anneeActive) {
        ancienne = anneeAffichee;
        nouvelle = anneeActive;
    } else {
        // A later displayed year (next year's enrolments) still moves pupils
        // forward, from the active year.
        ancienne = anneeActive;
        nouvelle = anneeActive + 1;
    }
}

int TransferePassage(TEcole &ancienne, TEcole &nouvelle, const QList<TMouvementPassage> &mouvements,
                     bool fermerAncienne, const QString &nomEcole)
{
    ExigeDroit();
    if (mouvements.isEmpty())
        return 0;
    const TDateTime finAncienne = ancienne.GetDateFinAnnee();

    // Read before the transaction: the old studies give the languages and
    // course; the states undo the objects' changes after a rollback.
    std::vector<TEtatElevePassage> etats;
    etats.reserve(static_cast<std::size_t>(mouvements.size()) * 2);
    QSet<int> ids;
    for (const TMouvementPassage &m : mouvements) {
        ids.insert(m.Eleve->ELEVE_ID);
        etats.push_back({m.Eleve, m.Eleve->DATE_SORTIE, m.Eleve->FlgSortie});
        if (TEleve *dejaLa = nouvelle.GetEleveById(m.Eleve->ELEVE_ID))
            etats.push_back({dejaLa, dejaLa->DATE_SORTIE, dejaLa->FlgSortie});
    }
    const QHash<int, TLanguesPassage> langues = LanguesPassage(ancienne.AnneeScolaire, ids);

    int dernier = 0;
    try {
        EcritureEleves::EnTransaction([&] {
            dernier = EcritPassage(ancienne, nouvelle, mouvements, langues, fermerAncienne, nomEcole);
            return true;
        });
    } catch (...) {
        for (auto it = etats.rbegin(); it != etats.rend(); ++it)
            RestaureElevePassage(*it);
        throw;
    }
    // Written: the objects follow; their study records are read again.
    for (const TEtatElevePassage &etat : etats)
        etat.Eleve->SetEtude(tEtudeEleve());
    if (fermerAncienne)
        for (const TMouvementPassage &m : mouvements) {
            m.Eleve->DATE_SORTIE = finAncienne;
            m.Eleve->MarqueSortie(finAncienne);
        }
    return dernier;
}
