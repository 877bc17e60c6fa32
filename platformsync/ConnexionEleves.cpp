/*
 * Finds which pupils have a platform access and creates, removes or renames those accesses in
 * INFO_ELEVE. A change first reads the stored values, then writes all the pupils in one
 * transaction, with updates that only match while the values read still stand. The local commit
 * comes before the caller's push, so during the push the database already holds the new accesses.
 * When the push is not accepted, the columns written are put back by the same conditional update
 * with old and new values exchanged.
 */
#include "platformsync/ConnexionEleves.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/UserCodes.h"
#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QRandomGenerator>
#include <QSet>

namespace {

// Logins compare as the users' codes do: a to z without case.
QString CxeMajuscule(const QString &texte)
{
    // Letters outside a to z are left alone, so an accented letter keeps its case and two codes
    // differing only by its case count as different. Surrounding spaces do not count.
    QString out = texte.trimmed();
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return out;
}

QSet<int> CxeElevesAvecAcces()
{
    // A pupil without a row, or with a null flag, is not in the set and so counts as having no
    // access.
    QSet<int> ids;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM INFO_ELEVE WHERE FLG_STATUT_LMV = 1"));
    q.Open();
    for (; !q.Eof(); q.Next())
        ids.insert(q.Fields(0).AsInteger());
    return ids;
}

// The family's password as the landed writer draws it.
QString CxeMotDePasse()
{
    // The text returned is in clear; ChangeAccesEleves enciphers it before it goes into a column.
    QString motDePasse;
    for (int i = 0; i < 8; ++i)
        motDePasse += QChar(u'a' + QRandomGenerator::system()->bounded(25));
    return motDePasse;
}

// Empty text is stored as NULL, so a column emptied here is later found by the IS NULL branch of
// CxeEcrit.
void CxeLie(TParam &p, const QVariant &valeur, bool texte)
{
    if (valeur.isNull() || (texte && valeur.toString().isEmpty()))
        p.Clear();
    else if (texte)
        p.SetAsString(valeur.toString());
    else
        p.SetAsInteger(valeur.toLongLong());
}

// One column of a change. The name is put into the SQL text as it is, so it must come from a
// literal in the code and not from input; the values are bound as parameters.
struct TCxeColonne
{
    const char *Nom;
    bool Texte;
    QVariant Avant;
    QVariant Apres;
};

// The pupil's INFO_ELEVE columns from `Avant` to `Apres`, each conditioned
// on its `Avant`; the row inserted when it did not exist. False when
// another workstation changed a value meanwhile.
bool CxeEcrit(int eleveId, bool ligneExiste, const QList<TCxeColonne> &colonnes)
{
    if (!ligneExiste) {
        // Names and placeholders are built in the same order, so :v0 belongs to the first column.
        // A creation gives (ELEVE_ID, MAIL_PASSWORD, FLG_STATUT_LMV) and (:nEleveId, :v0, :v1).
        QStringList noms, params;
        for (int i = 0; i < colonnes.size(); ++i) {
            noms << QLatin1String(colonnes[i].Nom);
            params << QStringLiteral(":v%1").arg(i);
        }
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, %1) VALUES (:nEleveId, %2)")
                        .arg(noms.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
        for (int i = 0; i < colonnes.size(); ++i)
            CxeLie(q.ParamByName(QStringLiteral("v%1").arg(i)), colonnes[i].Apres, colonnes[i].Texte);
        q.ExecSQL();
        return q.RowsAffected() == 1;
    }
    QStringList sets, conditions;
    for (int i = 0; i < colonnes.size(); ++i) {
        const QString nom = QLatin1String(colonnes[i].Nom);
        sets << QStringLiteral("%1 = :v%2").arg(nom).arg(i);
        // A comparison with NULL is not true in SQL, so an old value that was null needs IS NULL;
        // otherwise the update would match no row. For text, an empty string is accepted as the
        // same state.
        const QVariant &avant = colonnes[i].Avant;
        if (avant.isNull() || (colonnes[i].Texte && avant.toString().isEmpty()))
            conditions << (colonnes[i].Texte ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(nom)
                                             : QStringLiteral("%1 IS NULL").arg(nom));
        else
            conditions << QStringLiteral("%1 = :a%2").arg(nom).arg(i);
    }
    TQueryInternal q;
    // Removing an access whose password and flag are filled gives SET MAIL_PASSWORD = :v0,
    // FLG_STATUT_LMV = :v1, with the conditions MAIL_PASSWORD = :a0 AND FLG_STATUT_LMV = :a1.
    q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET %1 WHERE ELEVE_ID = :nEleveId AND %2")
                    .arg(sets.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" AND "))));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    for (int i = 0; i < colonnes.size(); ++i) {
        CxeLie(q.ParamByName(QStringLiteral("v%1").arg(i)), colonnes[i].Apres, colonnes[i].Texte);
        // This must stay the same test as the one that built the conditions: the text holds an :a
        // parameter only for an old value that is filled.
        const QVariant &avant = colonnes[i].Avant;
        if (!(avant.isNull() || (colonnes[i].Texte && avant.toString().isEmpty())))
            CxeLie(q.ParamByName(QStringLiteral("a%1").arg(i)), avant, colonnes[i].Texte);
    }
    q.ExecSQL();
    return q.RowsAffected() == 1;
}

// Keeps a null column apart from 0 or an empty text, because CxeEcrit compares and restores the
// exact state.
QVariant CxeValeur(TQuery &q, const char *nom)
{
    const TField &f = q.FieldByName(QLatin1String(nom));
    return f.IsNull() ? QVariant() : f.Value();
}

// Runs `travail` in one transaction of the program's connection.
void CxeTransaction(const std::function<void()> &travail)
{
    TDatabase *db = DataModule1->DBItm;
    if (!db->Connected())
        db->Open();
    // A transaction already open is joined, and then its owner decides: here neither the commit
    // nor the rollback is done, and the exception goes on to that owner.
    const bool propre = !db->InTransaction();
    if (propre)
        db->StartTransaction();
    try {
        travail();
        if (propre)
            db->Commit();
    } catch (...) {
        // The transaction may already have ended when a commit fails, so its state is asked again
        // before the rollback.
        if (propre && db->InTransaction()) {
            try {
                db->Rollback();
            } catch (const Exception &) {
                // The first failure is the one to tell.
            }
        }
        throw;
    }
}

const QString kCxeModifieAilleurs =
    QStringLiteral("L'accès de l'élève %1 a été modifié sur un autre poste entre-temps. Aucun accès n'a été "
                   "changé : veuillez réessayer.");

} // namespace

QString NomNoeudEleve(const TEleve &eleve)
{
    return eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM;
}

QList<TClasseAccesEleves> ElevesParAcces(TEcole &ecole, bool avecAcces, bool majeursSeulement)
{
    const QSet<int> acces = CxeElevesAvecAcces();
    QList<TClasseAccesEleves> classes;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        TClasseAccesEleves noeud{classe, {}};
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            // One test serves both lists: a pupil is skipped when having an access differs from
            // what was asked. With avecAcces false, a pupil found in the set gives true, which
            // differs, and is left out.
            if (!e || e->FlgSortie || acces.contains(e->ELEVE_ID) != avecAcces)
                continue;
            if (majeursSeulement && !e->IsMajeur())
                continue;
            noeud.Eleves << e;
        }
        if (!noeud.Eleves.isEmpty())
            classes << noeud;
    }
    return classes;
}

QString AvertissementAnneePlateforme(int anneePlateforme)
{
    // A school year is named by its first calendar year: 2023 gives 2023-2024.
    const QString annees = QStringLiteral("%1-%2").arg(anneePlateforme).arg(anneePlateforme + 1);
    return QStringLiteral("Cette version ne permet que la synchronisation de l'année ") + annees +
           QStringLiteral(".\r\nVeuillez sélectionnez l'année ") + annees + QStringLiteral(" pour synchroniser");
}

QList<TEtatAccesEleve> LitEtatsAcces(const QList<TEleve *> &eleves)
{
    // One entry is returned for each pupil in the order given, even when there is no row, since
    // ChangeAccesEleves pairs the two lists by index. The pointers must not be null.
    QList<TEtatAccesEleve> etats;
    for (TEleve *e : eleves) {
        TEtatAccesEleve etat;
        etat.EleveId = e->ELEVE_ID;
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT MAIL_PASSWORD, FLG_STATUT_LMV, CODE_LOGIN FROM INFO_ELEVE WHERE ELEVE_ID = :nEleveId"));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(e->ELEVE_ID);
        q.Open();
        if (!q.Eof()) {
            etat.LigneExiste = true;
            etat.MotDePasse = CxeValeur(q, "MAIL_PASSWORD");
            etat.Statut = CxeValeur(q, "FLG_STATUT_LMV");
            etat.CodeLogin = CxeValeur(q, "CODE_LOGIN");
        }
        etats << etat;
    }
    return etats;
}

QString CodeLoginLibre(const TEleve &eleve)
{
    QSet<QString> pris;
    static const char *const sources[] = {
        "SELECT CODE_LOGIN FROM INFO_ELEVE WHERE CODE_LOGIN IS NOT NULL AND ELEVE_ID <> :nEleveId",
        "SELECT CODE_LOGIN FROM PARENT WHERE CODE_LOGIN IS NOT NULL",
        "SELECT CODE_LOGIN FROM PROFESSEUR WHERE CODE_LOGIN IS NOT NULL",
        "SELECT USER_CODE FROM UTILISATEUR WHERE USER_CODE IS NOT NULL"};
    for (const char *sql : sources) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QLatin1String(sql));
        // Only the first query has this parameter. It leaves the pupil's present code out of the
        // taken ones, so the same code may be drawn again.
        if (QByteArrayView(sql).contains(":nEleveId"))
            q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleve.ELEVE_ID);
        q.Open();
        for (; !q.Eof(); q.Next())
            pris.insert(CxeMajuscule(q.Fields(0).AsString()));
    }
    const QString base = MakeUserCode(eleve.NOM, eleve.PRENOM);
    QString candidat = base;
    // If ABC and ABC1 are taken, ABC2 is returned. The set is finite, so the loop ends.
    for (int n = 1; pris.contains(CxeMajuscule(candidat)); ++n)
        candidat = base + QString::number(n);
    return candidat;
}

TResultatAcces ChangeAccesEleves(const QList<TEleve *> &eleves, TChangementAcces changement,
                                 const TEnvoiElevesPlateforme &envoi)
{
    TResultatAcces r;
    if (eleves.isEmpty()) {
        r.Erreur = QStringLiteral("Veuillez sélectionner un élève.");
        return r;
    }
    QList<TEtatAccesEleve> avant;
    QList<QList<TCxeColonne>> ecrits;
    try {
        // The right is checked inside the try, so its exception becomes the message in Erreur,
        // before anything is read or written.
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        // Read before the transaction starts; a change made elsewhere in between is caught by the
        // conditions of the update.
        avant = LitEtatsAcces(eleves);
        CxeTransaction([&] {
            for (int i = 0; i < eleves.size(); ++i) {
                const TEtatAccesEleve &etat = avant[i];
                QList<TCxeColonne> colonnes;
                switch (changement) {
                case TChangementAcces::Creation: {
                    // A stored password stays: the family may already hold it.
                    const bool aMotDePasse = !etat.MotDePasse.toString().trimmed().isEmpty();
                    // A kept password is written over itself. The column still belongs in the
                    // statement, because its condition detects a password changed elsewhere
                    // meanwhile.
                    colonnes << TCxeColonne{"MAIL_PASSWORD", true, etat.MotDePasse,
                                            aMotDePasse ? etat.MotDePasse
                                                        : QVariant(Secrets::Encrypt(CxeMotDePasse()))}
                             << TCxeColonne{"FLG_STATUT_LMV", false, etat.Statut, 1};
                    break;
                }
                case TChangementAcces::Suppression:
                    colonnes << TCxeColonne{"MAIL_PASSWORD", true, etat.MotDePasse, QVariant()}
                             << TCxeColonne{"FLG_STATUT_LMV", false, etat.Statut, 0};
                    break;
                case TChangementAcces::Pseudo:
                    // The code is chosen inside the loop, after the earlier pupils were written.
                    // Choosing all the codes beforehand could give two namesakes of one selection
                    // the same code.
                    colonnes << TCxeColonne{"CODE_LOGIN", true, etat.CodeLogin,
                                            CodeLoginLibre(*eleves[i])};
                    break;
                }
                // Throwing here undoes the pupils already written too, which is what the message
                // tells the user.
                if (!CxeEcrit(etat.EleveId, etat.LigneExiste, colonnes))
                    throw Exception(kCxeModifieAilleurs.arg(eleves[i]->GetNomPrenom()));
                ecrits << colonnes;
            }
        });
    } catch (const Exception &e) {
        r.Erreur = e.Message();
        return r;
    }
    QString raisonEnvoi;
    try {
        // An empty function counts as a push that was not accepted; calling it would throw. The
        // push runs outside the transaction, so a slow platform does not keep it open.
        r.Envoye = envoi && envoi();
    } catch (const Exception &e) {
        // A push that broke off counts as refused: the platform kept the old accesses.
        raisonEnvoi = e.Message();
    }
    if (r.Envoye)
        return r;
    // The platform kept the old accesses: so must the school.
    try {
        CxeTransaction([&] {
            for (int i = 0; i < avant.size(); ++i) {
                // The row exists by now even if this change inserted it, so it is updated and not
                // deleted. A creation that found a null flag is undone by setting NULL where the
                // flag is still 1.
                QList<TCxeColonne> retour;
                for (const TCxeColonne &c : ecrits[i])
                    retour << TCxeColonne{c.Nom, c.Texte, c.Apres, c.Avant};
                // Changed again elsewhere since: that change stands.
                CxeEcrit(avant[i].EleveId, true, retour);
            }
        });
        // Erreur stays empty when the push simply returned false; it has a text when the push
        // threw.
        r.Restaure = true;
        r.Erreur = raisonEnvoi;
    } catch (const Exception &e) {
        // Envoye and Restaure are both false here, as after a local failure, but the new accesses
        // are still stored in the school's database.
        r.Erreur = QStringLiteral("Les accès n'ont pas pu être remis comme avant l'envoi : ") + e.Message();
    }
    return r;
}
