#include "organisation/ExportAttributions.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "organisation/Class_AttributionClasse.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <exception>

namespace {

struct ExportGrilleCode
{
    QString classe;
    QString grille;
};

// A class subject as the export needs it.
struct ExportMatiereLue
{
    int id = 0;
    TMatiere *matiere = nullptr;
    int parentId = 0;
};

// The year's class subjects by "class code|grid code", in one select, and
// the subject of each class subject (for the parents' language slot).
struct ExportMatieresAnnee
{
    ExportMatieresAnnee(TEcole &ecole)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT MATIERESCLASSEID, CODEETUDE, CODEGRILLE, MATIEREID, ROOT_MATIERECLASSE "
                                   "FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee ORDER BY POS, MATIERESCLASSEID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
        for (q.Open(); !q.Eof(); q.Next()) {
            ExportMatiereLue m;
            m.id = q.Fields(0).AsInteger();
            m.matiere = ecole.GetMatieres()->FindById(q.Fields(3).AsInteger());
            m.parentId = q.Fields(4).IsNull() ? 0 : q.Fields(4).AsInteger();
            parGrille[q.Fields(1).AsString().trimmed() + QLatin1Char('|') + q.Fields(2).AsString().trimmed()] << m;
            matieres.insert(m.id, m.matiere);
        }
        // One walk over the pupils: their grid codes come padded.
        QHash<QString, qsizetype> ordre;
        QSet<QString> vues; // "class code|grid code"
        QList<int> *cible = nullptr; // valid until the next insertion
        QString classe, sousClasse, grillePrec;
        for (int i = 0; i < ecole.NbClasses(); ++i) {
            TClasse *c = ecole.GetClasse(i);
            if (!c)
                continue;
            const bool secondaire = !c->IsFondamental();
            for (int k = 0; k < c->NbEleves(); ++k) {
                const TEleve *e = c->GetEleve(k);
                if (e->FlgSortie)
                    continue;
                const QString grille = e->GRILLE_CODE.trimmed();
                // A class's pupils mostly share their key: hash it once per run.
                if (!cible || e->CLASSE_CODE != classe || e->SOUS_CLASSE != sousClasse || grille != grillePrec) {
                    classe = e->CLASSE_CODE;
                    sousClasse = e->SOUS_CLASSE;
                    grillePrec = grille;
                    cible = &presents[classe + QLatin1Char('|') + sousClasse + QLatin1Char('|') + grille];
                }
                cible->append(e->ELEVE_ID);
                if (!secondaire || grille.isEmpty())
                    continue;
                const QString cle = c->ClasseCode + QLatin1Char('|') + grille;
                if (vues.contains(cle))
                    continue;
                vues.insert(cle);
                auto at = ordre.constFind(c->ClasseCode);
                if (at == ordre.cend()) {
                    at = ordre.insert(c->ClasseCode, codes.size());
                    codes.append(QList<ExportGrilleCode>());
                }
                codes[*at].append(ExportGrilleCode{c->ClasseCode, grille});
            }
        }
    }
    // The (class code, grid code) pairs of the secondary classes with
    // present pupils, in the school's class order, grouped by class code.
    QList<QList<ExportGrilleCode>> codes;
    // Present pupils by "class code|sub-class|grid code".
    QHash<QString, QList<int>> presents;
    QHash<QString, QList<ExportMatiereLue>> parGrille;
    QHash<int, TMatiere *> matieres;
};

bool ExportElevePresentDansGrille(const TEleve *e, const QString &classCode, const QString &grille)
{
    return e && !e->FlgSortie && e->CLASSE_CODE == classCode && e->GRILLE_CODE.trimmed() == grille;
}

// The export's writes, prepared once on the connection and run again for
// each row (most rows are pupils: the per-statement cost of the live
// queries would triple the export). Values are bound.
struct ExportEcritures
{
    ExportEcritures()
        : profPrincipal(Prepare("UPDATE MATIERES_CLASSES SET PROFID = ? WHERE MATIERESCLASSEID = ?")),
          effaceEleves(Prepare("DELETE FROM MATIERES_CLASSES_PROFS_ELEVES WHERE MATIERESCLASSESPROF_ID IN "
                               "(SELECT MATIERESCLASSESPROF_ID FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = ?)")),
          effaceProfs(Prepare("DELETE FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = ?")),
          ajouteProf(Prepare("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                             "PROFESSEUR_ID) VALUES (?, ?, ?)")),
          ajouteEleve(Prepare("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                              "VALUES (?, ?)"))
    {
    }

    static QSqlQuery Prepare(const char *sql)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        if (!q.prepare(QString::fromLatin1(sql)))
            throw Exception(q.lastError().text());
        return q;
    }
    static void Exec(QSqlQuery &q, std::initializer_list<QVariant> values)
    {
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw Exception(q.lastError().text());
    }

    void Principal(int mcId, int profId)
    {
        Exec(profPrincipal, {profId ? QVariant(profId) : QVariant(QMetaType::fromType<int>()), mcId});
    }
    void EffaceProfs(int mcId)
    {
        Exec(effaceEleves, {mcId});
        Exec(effaceProfs, {mcId});
    }
    void AjouteProf(int id, int mcId, int profId) { Exec(ajouteProf, {id, mcId, profId}); }
    void AjouteEleve(int profRow, int eleveId) { Exec(ajouteEleve, {profRow, eleveId}); }

    QSqlQuery profPrincipal, effaceEleves, effaceProfs, ajouteProf, ajouteEleve;
};

// One class subject of a class and the teachers its attributions give it.
struct ExportAPlacer
{
    ExportMatiereLue lue;
    ExportGrilleCode grille;
    int sousType;
    QStringList ids;
    QList<const TProfesseur *> connus; // of ids, those in the year's list
};

ExportAPlacer ExportPrepare(TEcole &ecole, TAttributionsClasses &attributions, const ExportMatieresAnnee &annee,
                            const ExportMatiereLue &lue, const ExportGrilleCode &g)
{
    const TMatiere *parent = lue.parentId ? annee.matieres.value(lue.parentId) : nullptr;
    ExportAPlacer p{lue, g, parent && parent->TYPE_MATIERE == 2 ? parent->TYPE_SOUSMATIERE : 0, {}, {}};
    attributions.GetTeacherIds(p.ids, g.classe, g.grille, p.sousType, lue.matiere);
    for (const QString &id : p.ids)
        if (const TProfesseur *prof = ecole.GetProfesseurs()->FindById(id.toInt()))
            p.connus << prof;
    return p;
}

// Writes one class subject; teacher rows take their identifiers from
// `profRow` on. True when it keeps a teacher.
bool ExportEcrit(TEcole &ecole, TAttributionsClasses &attributions, ExportEcritures &ecritures,
                 const ExportMatieresAnnee &annee, const ExportAPlacer &p, int &profRow)
{
    const ExportMatiereLue &lue = p.lue;
    const ExportGrilleCode &g = p.grille;
    if (p.ids.size() <= 1) {
        const TProfesseur *principal = p.connus.isEmpty() ? nullptr : p.connus.first();
        ecritures.Principal(lue.id, principal ? principal->Id : 0);
        return principal != nullptr;
    }
    ecritures.Principal(lue.id, 0);
    ecritures.EffaceProfs(lue.id);
    for (const TProfesseur *prof : p.connus) {
        ecritures.AjouteProf(++profRow, lue.id, prof->Id);
        // A pupil both in a whole sub-class and in a part is listed once.
        QSet<int> vus;
        const auto ajoute = [&](int eleveId) {
            if (!vus.contains(eleveId)) {
                vus.insert(eleveId);
                ecritures.AjouteEleve(profRow, eleveId);
            }
        };
        QStringList sousClasses;
        attributions.GetWholeSubClasses(sousClasses, g.classe, g.grille, prof->Id, p.sousType, lue.matiere);
        for (const QString &sc : sousClasses)
            for (int eleveId : annee.presents.value(g.classe + QLatin1Char('|') + sc + QLatin1Char('|') + g.grille))
                ajoute(eleveId);
        QStringList eleves;
        attributions.GetPartPupils(eleves, g.classe, g.grille, prof->Id, p.sousType, lue.matiere);
        for (const QString &eleveId : eleves)
            if (ExportElevePresentDansGrille(ecole.GetEleveById(eleveId.toInt()), g.classe, g.grille))
                ajoute(eleveId.toInt());
    }
    return true;
}

} // namespace

QString TResultatExportAttributions::Message() const
{
    QString m = QStringLiteral("Les nouvelles attributions ont été importées et sauvegardées.\r\n");
    m += QStringLiteral("Matières exportées : %1, dont %2 sans professeur.\r\n").arg(exportees).arg(sansProfesseur);
    for (const QString &e : echecs)
        m += QStringLiteral("Non exportée (annulée) : ") + e + QStringLiteral("\r\n");
    m += QStringLiteral("QUIO va se fermer.");
    return m;
}

TResultatExportAttributions ExporteAttributions(TEcole &ecole, const TOptionsExportAttributions &options)
{
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    TResultatExportAttributions resultat;
    TAttributionsClasses attributions(ecole.AnneeScolaire, ecole.GetMatieres());
    attributions.LoadAllLevels();
    ExportEcritures ecritures;
    const ExportMatieresAnnee annee(ecole);
    // Reading first, so that all teacher rows take their identifiers in one
    // draw, outside the class codes' transactions.
    QList<QList<ExportAPlacer>> parCode;
    int nouveauxProfs = 0;
    for (const QList<ExportGrilleCode> &code : annee.codes) {
        QList<ExportAPlacer> aPlacer;
        for (const ExportGrilleCode &g : code)
            for (const ExportMatiereLue &lue : annee.parGrille.value(g.classe + QLatin1Char('|') + g.grille)) {
                // A class subject whose subject the year does not know has no attribution.
                if (!lue.matiere)
                    continue;
                aPlacer << ExportPrepare(ecole, attributions, annee, lue, g);
                if (aPlacer.last().ids.size() > 1)
                    nouveauxProfs += int(aPlacer.last().connus.size());
            }
        parCode << aPlacer;
    }
    // One transaction, each class code in a savepoint of its own: a failing
    // code is undone alone, and the export costs one commit (one flush to
    // disk on the embedded database) instead of one per class code.
    TDatabase *db = DataModule1->DBItm;
    TSaveTransaction tx;
    int profRow = 0;
    if (nouveauxProfs)
        profRow = DataModule1->NextCounters(QStringLiteral("MATIERESCLASSESPROF"), nouveauxProfs) - 1;
    QList<int> exporteesParCode(annee.codes.size(), -1); // -1: rolled back
    QList<int> sansProfesseurParCode(annee.codes.size(), 0);
    for (qsizetype c = 0; c < annee.codes.size(); ++c) {
        const QList<ExportAPlacer> &aPlacer = parCode[c];
        int exportees = 0;
        int sansProfesseur = 0;
        db->Execute(QStringLiteral("SAVEPOINT export_code"));
        try {
            for (int i = 0; i < aPlacer.size(); ++i) {
                const ExportAPlacer &p = aPlacer[i];
                if (options.progression && (i == 0 || aPlacer[i - 1].grille.grille != p.grille.grille))
                    options.progression(p.grille.classe + QLatin1Char(' ') + p.grille.grille);
                ++exportees;
                if (!ExportEcrit(ecole, attributions, ecritures, annee, p, profRow))
                    ++sansProfesseur;
                if (options.apresGrille && (i + 1 == aPlacer.size() || aPlacer[i + 1].grille.grille != p.grille.grille))
                    options.apresGrille(p.grille.classe, p.grille.grille);
            }
        } catch (const Exception &e) {
            // On the server the failed statement has aborted the transaction
            // until the savepoint is rolled back to.
            db->Execute(QStringLiteral("ROLLBACK TO SAVEPOINT export_code"));
            db->Execute(QStringLiteral("RELEASE SAVEPOINT export_code"));
            resultat.echecs << annee.codes[c].first().classe + QStringLiteral(" : ") + e.Message();
            continue;
        }
        db->Execute(QStringLiteral("RELEASE SAVEPOINT export_code"));
        exporteesParCode[c] = exportees;
        sansProfesseurParCode[c] = sansProfesseur;
    }
    // A failed purge leaves the class subjects written, as it always did.
    std::exception_ptr purge;
    db->Execute(QStringLiteral("SAVEPOINT export_purge"));
    try {
        ecole.NettoieGroupesEleves();
        db->Execute(QStringLiteral("RELEASE SAVEPOINT export_purge"));
    } catch (const Exception &) {
        purge = std::current_exception();
        db->Execute(QStringLiteral("ROLLBACK TO SAVEPOINT export_purge"));
        db->Execute(QStringLiteral("RELEASE SAVEPOINT export_purge"));
    }
    try {
        tx.Commit();
    } catch (const Exception &e) {
        // Nothing stays: every class code written is told as rolled back.
        QStringList echecs;
        qsizetype dejaAnnulee = 0;
        for (qsizetype c = 0; c < annee.codes.size(); ++c)
            echecs << (exporteesParCode[c] < 0
                           ? resultat.echecs.value(dejaAnnulee++)
                           : annee.codes[c].first().classe + QStringLiteral(" : ") + e.Message());
        resultat.echecs = echecs;
        return resultat;
    }
    for (qsizetype c = 0; c < annee.codes.size(); ++c)
        if (exporteesParCode[c] >= 0) {
            resultat.exportees += exporteesParCode[c];
            resultat.sansProfesseur += sansProfesseurParCode[c];
        }
    if (purge)
        std::rethrow_exception(purge);
    return resultat;
}
