// The next-year study rows of the class design and the class builder.

#include "organisation/EtudesProchaineAnnee.h"

#include "core/Droits.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/school/EcritureEleves.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The line break keeps the two codes apart: without it, "1" with "AB" and "1A" with "B" would make
// the same key. Reading and lookup must both build their keys here.
QString CleGrilleProchaine(const QString &classeCode, const QString &grilleCode)
{
    return classeCode + QLatin1Char('\n') + grilleCode;
}

QString NomProchaine(const TChoixEtude &c)
{
    return c.Nom.isEmpty() ? QStringLiteral("L'élève n° %1").arg(c.EleveId) : c.Nom;
}

// The rows are read as they come, in one pass: a study year is read whole
// each time it is chosen.
QSqlQuery LectureProchaine(const QString &sql, const QVariantList &valeurs)
{
    // The values are bound by position, in the order of the question marks. A failed prepare skips
    // the execution and ends in the same exception. The query returned stands before its first
    // row, so the caller starts with next() and cannot go back.
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant &v : valeurs)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok)
        throw Exception(QStringLiteral("Les études de l'année prochaine n'ont pas pu être lues : ") +
                        q.lastError().text());
    return q;
}

QString ModifieeProchaine(const TChoixEtude &c)
{
    return NomProchaine(c) + QStringLiteral(" : sa ligne d'études de l'année prochaine a été modifiée entre-temps "
                                            "sur un autre poste. Rien n'a été enregistré ; choisissez à nouveau "
                                            "l'année d'étude pour relire les élèves.");
}

void TexteProchaine(TQuery &q, const char *nom, const QString &valeur)
{
    EcritureEleves::Texte(q, nom, valeur);
}

} // namespace

// The rows are loaded at once, so a failed read raises from the constructor and no half-filled
// object exists.
TEtudesProchaineAnnee::TEtudesProchaineAnnee(int annee, TDateTime premierJour)
    : m_annee(annee), m_premierJour(premierJour)
{
    Charge();
}

// The count and the latest DATE_MAJ complete each other: deleting an older row leaves the maximum
// alone but takes the count from 812 to 811, while an update leaves the count alone but moves the
// maximum. All the rows of the year take part, even those Charge does not keep.
QString TEtudesProchaineAnnee::Signature() const
{
    QSqlQuery q = LectureProchaine(
        QStringLiteral("SELECT COUNT(*), MAX(DATE_MAJ) FROM ETUDES WHERE ANNEE_SCOLAIRE = ?"), {m_annee});
    return q.next() ? q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() : QString();
}

// The rows are gathered in a local hash and moved in only once all are read, so a failure while
// reading them leaves the previous rows and signature in place. The pointers given by Ligne are no
// longer valid afterwards.
void TEtudesProchaineAnnee::Charge()
{
    // Taken before the rows: a write between the two is seen next time.
    const QString signature = Signature();
    QHash<int, TLigne> lignes;
    {
        // Rows in creation order: the first provisional row wins, else the
        // first open one.
        QSqlQuery q = LectureProchaine(
            QStringLiteral("SELECT ETUDE_ID, ELEVE_ID, TEMPORAIRE, DATE_MAJ, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
                           "CODE_RELIGION, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3 FROM ETUDES "
                           "WHERE ANNEE_SCOLAIRE = ? AND (TEMPORAIRE = ? OR DATE_SORTIE IS NULL) ORDER BY ETUDE_ID"),
            {m_annee, QStringLiteral("O")});
        while (q.next()) {
            const int eleve = q.value(1).toInt();
            const bool temporaire = q.value(2).toString() == QLatin1String("O");
            auto it = lignes.find(eleve);
            // A row gives way only when it is an open one and the new one is provisional. With an
            // open row 10 and provisional rows 12 and 15, 10 is stored, 12 replaces it and 15 is
            // skipped; with open rows 10 and 11 alone, 10 stays.
            if (it != lignes.end() && (it->Temporaire || !temporaire))
                continue;
            TLigne l;
            l.EtudeId = q.value(0).toInt();
            l.Temporaire = temporaire;
            // Kept as the variant read, null included: Ecrit chooses its condition by it and binds
            // it again to find out whether the row has changed.
            l.DateMaj = q.value(3);
            l.ClasseCode = q.value(4).toString();
            l.GrilleCode = q.value(5).toString();
            // A letter made only of blanks becomes empty, which callers take as no class yet.
            l.SousClasse = q.value(6).toString().trimmed();
            l.CodeReligion = q.value(7).toString();
            l.CodeLangue = q.value(8).toString();
            l.CodeLangue2 = q.value(9).toString();
            l.CodeLangue3 = q.value(10).toString();
            lignes.insert(eleve, l);
        }
    }
    m_lignes = std::move(lignes);
    m_signature = signature;
    m_sitesAvant.clear();
    // The sites of the year before are read again at the next need, not here.
    m_sitesLus = false;
    LitGrilles();
}

// Returns true when the rows were loaded again, which makes the earlier pointers of Ligne invalid.
// Ecrit does not refresh m_signature, so this object's own writes also lead to a new reading here.
bool TEtudesProchaineAnnee::Relit()
{
    if (Signature() != m_signature) {
        Charge();
        return true;
    }
    // The signature looks at ETUDES only, so a grid added or removed would go unseen; the grids
    // are therefore read at each call, either here or in Charge.
    LitGrilles();
    return false;
}

// The new set replaces the old one only after a complete reading.
void TEtudesProchaineAnnee::LitGrilles()
{
    QSet<QString> grilles;
    QSqlQuery q = LectureProchaine(QStringLiteral("SELECT CLASSE_CODE, GRILLE_CODE FROM GRILLE"), {});
    while (q.next())
        grilles.insert(CleGrilleProchaine(q.value(0).toString(), q.value(1).toString()));
    m_grilles = std::move(grilles);
}

void TEtudesProchaineAnnee::LitSitesAvant()
{
    // The last row of the year before gives a new row's site; read only
    // when a pupil without a row of the year is written.
    if (m_sitesLus)
        return;
    // Rows come in ETUDE_ID order and insert replaces the value of a key already there, so the
    // last row of each pupil is the one that remains.
    QSqlQuery q = LectureProchaine(
        QStringLiteral("SELECT ELEVE_ID, CODE_IMPLANTATION FROM ETUDES WHERE ANNEE_SCOLAIRE = ? ORDER BY ETUDE_ID"),
        {m_annee - 1});
    while (q.next())
        m_sitesAvant.insert(q.value(0).toInt(), q.value(1).toString());
    // Set only after the whole reading, so that a failed one is tried again next time.
    m_sitesLus = true;
}

// Null for a pupil without a row kept by Charge. The pointer leads into m_lignes, so use it before
// the next Relit or Ecrit.
const TEtudesProchaineAnnee::TLigne *TEtudesProchaineAnnee::Ligne(int eleveId) const
{
    auto it = m_lignes.constFind(eleveId);
    return it == m_lignes.constEnd() ? nullptr : &*it;
}

// The pair must match exactly, and the answer is as fresh as the last Charge or Relit.
bool TEtudesProchaineAnnee::GrilleExiste(const QString &classeCode, const QString &grilleCode) const
{
    return m_grilles.contains(CleGrilleProchaine(classeCode, grilleCode));
}

// Works in three stages: the checks that need no write, then all the rows in one transaction, then
// the copy in memory. An exception in the first two leaves m_lignes as read, so the caller can
// treat the batch as refused whole. An empty list returns before even the right is checked.
void TEtudesProchaineAnnee::Ecrit(const QList<TChoixEtude> &choix)
{
    if (choix.isEmpty())
        return;
    // Both windows that write it belong to the "Etablissement" tab.
    ExigeDroit({ModuleDroit::Etablissement});
    // Refused before anything is written: a row without one of its class
    // code's grids is not read by the next year's school at all.
    for (const TChoixEtude &c : choix) {
        // The whole list is checked before the transaction starts, so a bad last choice stops the
        // first one too.
        if (c.ClasseCode.isEmpty())
            throw Exception(NomProchaine(c) + QStringLiteral(" : le code classe de l'année prochaine est vide."));
        if (!GrilleExiste(c.ClasseCode, c.GrilleCode))
            throw Exception(QStringLiteral("La grille %1 n'existe pas pour le code classe %2.")
                                .arg(c.GrilleCode, c.ClasseCode));
    }

    // This is the highest number of new ids that can be needed: a pupil without a row who is
    // listed twice counts twice but is inserted once, which leaves one id unused.
    int nouvelles = 0;
    for (const TChoixEtude &c : choix)
        nouvelles += m_lignes.contains(c.EleveId) ? 0 : 1;

    if (nouvelles > 0)
        LitSitesAvant();
    // Holds the rows as written, apart from m_lignes until the transaction has succeeded.
    QHash<int, TLigne> ecrites;
    EcritureEleves::EnTransaction([&] {
        // One moment, taken from the server, dates the whole batch, so the clock of the
        // workstation plays no part in the comparisons.
        const TDateTime maj = DataModule1->GetServerDateTime();
        // Taken as the first of a run of ids, which the loop hands out one by one; no counter is
        // touched when there are only updates.
        int prochainId = nouvelles > 0 ? DataModule1->NextCounters(QStringLiteral("ETUDES"), nouvelles) : 0;

        // The compared DATE_MAJ is the one read: another workstation's write
        // since then leaves no row to update. A move between classes only
        // changes the letter, and writes only it.
        static const QString kTout = QStringLiteral(
            "UPDATE ETUDES SET CLASSE_CODE = :sClasse, GRILLE_CODE = :sGrille, SOUS_CLASSE = :sSousClasse, "
            "CODE_RELIGION = :sReligion, CODE_LANGUE = :sLangue, CODE_LANGUE_2 = :sLangue2, "
            "CODE_LANGUE_3 = :sLangue3, DATE_MAJ = :dMaj WHERE ETUDE_ID = :iEtudeId AND ");
        static const QString kLettre = QStringLiteral(
            "UPDATE ETUDES SET SOUS_CLASSE = :sSousClasse, DATE_MAJ = :dMaj WHERE ETUDE_ID = :iEtudeId AND ");
        // Two choices make four statements. The NULL ones are needed because in SQL "DATE_MAJ =
        // NULL" is never true, so a row that has no date yet could not be updated by comparison
        // with a parameter.
        TQueryInternal miseAJour[2][2], existe, ajout; // [letter only][DATE_MAJ NULL]
        for (int lettre = 0; lettre < 2; ++lettre)
            for (int sansDate = 0; sansDate < 2; ++sansDate) {
                miseAJour[lettre][sansDate].SQL().Add((lettre ? kLettre : kTout) +
                                                      (sansDate ? QStringLiteral("DATE_MAJ IS NULL")
                                                                : QStringLiteral("DATE_MAJ = :dLu")));
                // The texts don't change inside the loop, only the parameters do, so one
                // preparation can serve many pupils.
                miseAJour[lettre][sansDate].SetKeepPrepared(true);
            }
        existe.SetRequestLive(false);
        // The condition is the one Charge reads by, so a row counted here is one that it would
        // have found.
        existe.SQL().Add(QStringLiteral(
            "SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnnee "
            "AND (TEMPORAIRE = :sTemp OR DATE_SORTIE IS NULL)"));
        ajout.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, INSCRIPTION_DATE, SOUS_CLASSE, "
            "CODE_RELIGION, CODE_LANGUE, CODE_IMPLANTATION, CODE_LANGUE_2, CODE_LANGUE_3, TEMPORAIRE, "
            "DATE_SORTIE, ANNEE_SCOLAIRE, DATE_MAJ) VALUES (:iEtudeId, :iEleveId, :sClasse, :sGrille, "
            ":dInscription, :sSousClasse, :sReligion, :sLangue, :sImplantation, :sLangue2, :sLangue3, :sTemp, "
            ":dSortie, :iAnnee, :dMaj)"));
        ajout.SetKeepPrepared(true);

        for (const TChoixEtude &c : choix) {
            // A pupil listed twice is compared with the row this batch has just written. With the
            // date first read, the second update would find no row and be taken for a change made
            // elsewhere. It also turns the second entry of a new pupil into an update.
            const auto deja = ecrites.constFind(c.EleveId);
            const TLigne *lue = deja != ecrites.constEnd() ? &*deja : Ligne(c.EleveId);
            TLigne apres;
            if (lue) {
                const bool sansDate = lue->DateMaj.isNull();
                // Going from class A to B with the same class code, grid, religion and languages
                // is a letter-only write. One identical in every field takes this way too and
                // still renews DATE_MAJ.
                const bool lettreSeule = lue->ClasseCode == c.ClasseCode && lue->GrilleCode == c.GrilleCode &&
                                         lue->CodeReligion == c.CodeReligion && lue->CodeLangue == c.CodeLangue &&
                                         lue->CodeLangue2 == c.CodeLangue2 && lue->CodeLangue3 == c.CodeLangue3;
                TQuery &q = miseAJour[lettreSeule ? 1 : 0][sansDate ? 1 : 0];
                // Both texts have this parameter; the six set below exist only in the full update.
                TexteProchaine(q, "sSousClasse", c.SousClasse);
                if (!lettreSeule) {
                    TexteProchaine(q, "sClasse", c.ClasseCode);
                    TexteProchaine(q, "sGrille", c.GrilleCode);
                    TexteProchaine(q, "sReligion", c.CodeReligion);
                    TexteProchaine(q, "sLangue", c.CodeLangue);
                    TexteProchaine(q, "sLangue2", c.CodeLangue2);
                    TexteProchaine(q, "sLangue3", c.CodeLangue3);
                }
                q.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(maj);
                q.ParamByName(QStringLiteral("iEtudeId")).SetAsInteger(lue->EtudeId);
                // The statements with IS NULL have no :dLu to fill.
                if (!sansDate)
                    q.ParamByName(QStringLiteral("dLu")).SetValue(lue->DateMaj);
                q.ExecSQL();
                // Zero rows means that the row was deleted or its DATE_MAJ is no longer the one
                // read. Raising here, inside the transaction, gives up the earlier pupils of the
                // batch as well.
                if (q.RowsAffected() != 1)
                    throw Exception(ModifieeProchaine(c));
                apres.EtudeId = lue->EtudeId;
                apres.Temporaire = lue->Temporaire;
                // Taken from the bound parameter, which gives a variant like those read by Charge,
                // ready to be compared at the next write.
                apres.DateMaj = q.ParamByName(QStringLiteral("dMaj")).Value();
            } else {
                // None was read: one added meanwhile elsewhere must not get a
                // second row beside it.
                existe.Close();
                // The same query serves every new pupil, hence the Close before its parameters are
                // set again.
                existe.ParamByName(QStringLiteral("iEleveId")).SetAsInteger(c.EleveId);
                existe.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_annee);
                existe.ParamByName(QStringLiteral("sTemp")).SetAsString(QStringLiteral("O"));
                existe.Open();
                if (existe.Fields(0).AsInteger() > 0)
                    throw Exception(NomProchaine(c) +
                                    QStringLiteral(" : une ligne d'études de l'année prochaine a été ajoutée "
                                                   "entre-temps sur un autre poste. Rien n'a été enregistré ; "
                                                   "choisissez à nouveau l'année d'étude pour relire les élèves."));
                // Reached only when no row exists, so ids are used up by real insertions alone.
                const int id = prochainId++;
                ajout.ParamByName(QStringLiteral("iEtudeId")).SetAsInteger(id);
                ajout.ParamByName(QStringLiteral("iEleveId")).SetAsInteger(c.EleveId);
                TexteProchaine(ajout, "sClasse", c.ClasseCode);
                TexteProchaine(ajout, "sGrille", c.GrilleCode);
                ajout.ParamByName(QStringLiteral("dInscription")).SetAsDateTime(m_premierJour);
                TexteProchaine(ajout, "sSousClasse", c.SousClasse);
                TexteProchaine(ajout, "sReligion", c.CodeReligion);
                TexteProchaine(ajout, "sLangue", c.CodeLangue);
                // Gives an empty string for a pupil who had no row the year before.
                TexteProchaine(ajout, "sImplantation", m_sitesAvant.value(c.EleveId));
                TexteProchaine(ajout, "sLangue2", c.CodeLangue2);
                TexteProchaine(ajout, "sLangue3", c.CodeLangue3);
                // This mark is what makes Charge find the row again: DATE_SORTIE is filled in just
                // below, so the test for an open row would miss it.
                ajout.ParamByName(QStringLiteral("sTemp")).SetAsString(QStringLiteral("O"));
                // As the school year's own writer dates a provisional row.
                ajout.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(TDateTime::EncodeDate(m_annee + 2, 6, 30));
                ajout.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_annee);
                ajout.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(maj);
                ajout.ExecSQL();
                apres.EtudeId = id;
                apres.Temporaire = true;
                apres.DateMaj = ajout.ParamByName(QStringLiteral("dMaj")).Value();
            }
            // The fields come from the choice itself rather than from a new reading, and they are
            // the same ones whichever statement was used.
            apres.ClasseCode = c.ClasseCode;
            apres.GrilleCode = c.GrilleCode;
            apres.SousClasse = c.SousClasse;
            apres.CodeReligion = c.CodeReligion;
            apres.CodeLangue = c.CodeLangue;
            apres.CodeLangue2 = c.CodeLangue2;
            apres.CodeLangue3 = c.CodeLangue3;
            // Replaces the entry of an earlier choice for the same pupil, so the last one is what
            // reaches m_lignes.
            ecrites.insert(c.EleveId, apres);
        }
        return true;
    });
    // Committed: these rows are now the ones seen.
    for (auto it = ecrites.constBegin(); it != ecrites.constEnd(); ++it)
        m_lignes.insert(it.key(), it.value());
}
