/*
 * Reads text exports of pupils, absences, grades, comments, meals and fees, and puts their content
 * back into the school's data. LignesFichier makes lines of a file, and a Lit function makes
 * records of the lines, refusing the whole file at the first malformed field. The Verifie
 * functions mark records against existing data; those for grades and comments also write them when
 * `injecter` is set. The Recree functions insert rows through RecupEcritLignes inside one
 * transaction, where duplicates are counted and any other error abandons the run. Renumbering
 * pupils needs its calls in order: ElevesBase, VerifieEleves, CarteReattribution, then
 * ReattribueEleveIds.
 */
#include "platformsync/RecuperationLumeval.h"

#include "absences/Class_Absences.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/TransactionArgent.h"
#include "core/base/Currency.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace recuperation {
namespace {

// A run's rows go in blocks under one savepoint: a block that meets a row
// already present is replayed row by row, each under its own savepoint, so
// that the duplicate alone is ignored.
constexpr int kRecupBloc = 200;

// Leaves through an exception in every case, so the converters below need no return value after
// calling it and no partial record is kept.
[[noreturn]] void RecupRefuseLigne(int ligne, const QString &quoi, const QString &texte)
{
    throw Exception(QStringLiteral("Ligne %1 : %2 « %3 » incorrect. Le fichier n'a pas été chargé.")
                        .arg(ligne)
                        .arg(quoi, texte));
}

// A field beyond the end of a short line reads as empty text, which is not a number, so a missing
// column is refused just like a malformed one.
int RecupEntier(const QStringList &champs, int i, int ligne, const QString &quoi)
{
    const QString t = champs.value(i).trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    // The conversion stops at a NUL and would read "1\0" "2" as pupil 1.
    if (!ok || t.contains(QChar(0)))
        RecupRefuseLigne(ligne, quoi, t);
    return n;
}

QDate RecupDate(const QStringList &champs, int i, int ligne, const QString &quoi)
{
    const QString t = champs.value(i).trimmed();
    // Only the first 10 characters count, so "2024-09-02 00:00:00" gives 2 September 2024. An
    // impossible day such as 2024-02-30 is refused.
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        RecupRefuseLigne(ligne, quoi, t);
    return d;
}

double RecupMontant(const QStringList &champs, int i, int ligne, const QString &quoi)
{
    const QString t = champs.value(i).trimmed();
    bool ok = false;
    // The conversion follows the C locale whatever the machine's settings: "2.50" is read as 2.5,
    // while "2,50" is refused.
    const double v = t.toDouble(&ok);
    // Beyond the money range the write would fail row by row: refused here,
    // naming the line, with the file's other faults.
    bool montantOk = false;
    Currency::FromDouble(v, &montantOk);
    if (!ok || !montantOk || t.contains(QChar(0)))
        RecupRefuseLigne(ligne, quoi, t);
    return v;
}

QString RecupTexte(const QStringList &champs, int i)
{
    return champs.value(i).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

// Each record with its line number (from 1), the header skipped.
template <typename F>
void RecupPourChaque(const QStringList &lignes, bool entete, QChar separateur, F f)
{
    for (int i = entete ? 1 : 0; i < lignes.size(); ++i) {
        if (lignes[i].trimmed().isEmpty())
            continue;
        // Empty fields are kept so that columns do not shift: "12;;A" gives three fields, the
        // second empty.
        f(lignes[i].split(separateur, Qt::KeepEmptyParts), i + 1);
    }
}

// Recognises the one database error that a run may pass over. Anything that is not an
// EDatabaseError, such as a refusal raised by the program itself, counts as a real failure.
bool RecupDoublon(const Exception &e)
{
    const auto *db = dynamic_cast<const EDatabaseError *>(&e);
    return db && db->Kind() == DbErrorKind::KeyViolation;
}

// Runs `ecrit` for every row inside the caller's transaction; duplicates
// are counted in `ignorees`, any other error raises naming the row.
void RecupEcritLignes(TDatabase &db, int n, const std::function<void(int)> &ecrit,
                      const std::function<QString(int)> &nomme, TResultatRecreation &r)
{
    // Slow path for a block known to hold a duplicate. A row that succeeds releases its savepoint
    // and stays; a duplicate is rolled back alone, along with anything else `ecrit` wrote for that
    // row.
    const auto ligneParLigne = [&](int debut, int fin) {
        for (int i = debut; i < fin; ++i) {
            db.Execute(QStringLiteral("SAVEPOINT RECUP_LIGNE"));
            try {
                ecrit(i);
                db.Execute(QStringLiteral("RELEASE SAVEPOINT RECUP_LIGNE"));
                ++r.Ecrites;
            } catch (const Exception &e) {
                if (!RecupDoublon(e))
                    throw Exception(nomme(i) + QStringLiteral(" : ") + e.Message() +
                                    QStringLiteral("\nRien n'a été enregistré."));
                // Rolling back to a savepoint leaves it in existence, so it is released as well
                // before the next row sets one with the same name.
                db.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT RECUP_LIGNE"));
                db.Execute(QStringLiteral("RELEASE SAVEPOINT RECUP_LIGNE"));
                ++r.Ignorees;
            }
        }
    };
    // Tries 200 rows at a time: 450 rows make the blocks 0-199, 200-399 and 400-449. A single
    // duplicate in the second block sends only rows 200-399 through the row-by-row path.
    for (int debut = 0; debut < n; debut += kRecupBloc) {
        const int fin = std::min(n, debut + kRecupBloc);
        db.Execute(QStringLiteral("SAVEPOINT RECUP_BLOC"));
        // Declared outside the try so that the handler can still name the row that failed.
        int i = debut;
        try {
            for (; i < fin; ++i)
                ecrit(i);
            db.Execute(QStringLiteral("RELEASE SAVEPOINT RECUP_BLOC"));
            // Added once the whole block has passed. A block that fails adds nothing here, so its
            // replay does not count the same rows twice.
            r.Ecrites += fin - debut;
        } catch (const Exception &e) {
            if (!RecupDoublon(e))
                throw Exception(nomme(i) + QStringLiteral(" : ") + e.Message() +
                                QStringLiteral("\nRien n'a été enregistré."));
            db.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT RECUP_BLOC"));
            db.Execute(QStringLiteral("RELEASE SAVEPOINT RECUP_BLOC"));
            // `ecrit` runs again for rows already tried in this block, so it must give the same
            // rows when called twice with the same index and keep no tally of its own.
            ligneParLigne(debut, fin);
        }
    }
}

// `lie` binds the parameters after the text is set and before the query opens. A result without a
// row counts as 0.
int RecupCompte(TDatabase &db, const QString &sql, const std::function<void(TQuery &)> &lie)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    lie(q);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// The tables holding a pupil's identifier, as the registered schema knows them.
QStringList RecupTablesEleve(TDatabase &db)
{
    QStringList tables;
    QSet<QString> vues;
    for (const SchemaModule &m : Schema::Modules()) {
        if (m.database.compare(QStringLiteral("dbitm"), Qt::CaseInsensitive) != 0)
            continue;
        if (m.enabled && !m.enabled(db))
            continue;
        for (const TableDef &t : m.tables) {
            const QString nom = t.name.toUpper();
            if (vues.contains(nom))
                continue;
            for (const ColumnDef &c : t.columns)
                if (c.name.compare(QStringLiteral("ELEVE_ID"), Qt::CaseInsensitive) == 0) {
                    vues.insert(nom);
                    tables << t.name;
                    break;
                }
        }
    }
    return tables;
}

// Drops the pupil's loaded cards and writes nothing: RecupInjecte has already saved each row.
// Lines and periods obtained from those cards are not to be used afterwards.
void RecupSauveBulletin(TEleve *eleve)
{
    if (!eleve)
        return;
    eleve->ReleaseBulletins();
}

// The grade, behaviour grade and remark of a file row on one line, saved.
// `anomalie` gets a refused grade's message; the other values still go.
void RecupInjecte(TBulletinEleveMatieres &lignes, TBulletinEleveMatiere &l, const TPointFichier &p,
                  QString &anomalie)
{
    const QString cote = p.Cote.trimmed();
    // An empty grade leaves the stored one in place, and the behaviour grade below follows the
    // same rule. The remark is set in any case, even to empty text.
    if (!cote.isEmpty()) {
        try {
            l.SetCote(cote);
        } catch (const EIncorrectValue &) {
            anomalie = QStringLiteral("Cote incorrecte : ") + cote;
        }
    }
    const QString comportement = p.Comportement.trimmed();
    if (!comportement.isEmpty()) {
        try {
            l.SetCoteComportement(comportement);
        } catch (const EIncorrectValue &e) {
            // Both grades can be refused in one row; the messages are then joined with " ; " so
            // the row gives a single anomaly.
            anomalie += (anomalie.isEmpty() ? QString() : QStringLiteral(" ; ")) + e.Message();
        }
    }
    l.SetRemarques(p.Remarque.trimmed());
    lignes.Add(&l);
    lignes.Save();
}

} // namespace

// Gives the file's lines whatever its encoding or line ends. A path that is empty or cannot be
// opened gives an empty list, the same as an empty file, so a caller cannot tell them apart from
// the result.
QStringList LignesFichier(const QString &chemin)
{
    QFile f(chemin);
    if (chemin.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray octets = f.readAll();
    QString texte;
    // An export saved again by a Windows editor may be UTF-16, said by its
    // byte-order mark.
    if (octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(octets.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        texte = utf16.decode(octets);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        texte = utf8.decode(octets);
        // One invalid sequence is enough to read the whole file again as Latin-1. An "é" stored as
        // the single byte E9 is not valid UTF-8 before an ordinary letter, so such a file takes
        // this path.
        if (utf8.hasError())
            texte = QString::fromLatin1(octets);
    }
    // A file whose lines end in a CR alone would otherwise be one line, the
    // next records glued to the last field of the first. A stray CR inside a
    // comment of an LF file stays in its field.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!texte.contains(QLatin1Char('\n')))
        texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lignes = texte.split(QLatin1Char('\n'));
    // Drops the empty entries left by final line ends: "a\nb\n" splits into three parts and gives
    // two lines. Empty lines in the middle remain, which keeps line numbers right.
    while (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

std::vector<TEleveFichier> LitEleves(const QStringList &lignes)
{
    std::vector<TEleveFichier> out;
    RecupPourChaque(lignes, false, QLatin1Char(';'), [&](const QStringList &c, int n) {
        // Braced initialisation evaluates its fields from left to right, in the order of the
        // structure's members. Adding a member to the structure means adding its column at the
        // same place here.
        out.push_back({RecupEntier(c, 0, n, QStringLiteral("identifiant d'élève")), c.value(1).trimmed(),
                       c.value(2).trimmed(), c.value(3).trimmed()});
    });
    return out;
}

// Codes 1, 2 and 3 become "P", "R" and "O". Code 0 is not returned as a record but counted in
// `effacees`, and any other value refuses the file. The letters matter later: RecreeAbsences uses
// them to choose the justification model and the stored type.
std::vector<TAbsenceFichier> LitAbsences(const QStringList &lignes, int &effacees)
{
    std::vector<TAbsenceFichier> out;
    effacees = 0;
    RecupPourChaque(lignes, false, QLatin1Char(';'), [&](const QStringList &c, int n) {
        TAbsenceFichier a;
        a.EleveId = RecupEntier(c, 0, n, QStringLiteral("identifiant d'élève"));
        a.Date = RecupDate(c, 1, n, QStringLiteral("date"));
        a.Heure = RecupEntier(c, 2, n, QStringLiteral("période"));
        a.Justifie = c.value(3).trimmed() == QLatin1String("1");
        const int type = RecupEntier(c, 4, n, QStringLiteral("type d'absence"));
        // Tested after the other fields were converted, so a row with code 0 must still have a
        // valid pupil, date and period.
        if (type == 0) {
            ++effacees;
            return;
        }
        if (type < 1 || type > 3)
            RecupRefuseLigne(n, QStringLiteral("type d'absence"), c.value(4));
        a.Type = type == 1 ? QStringLiteral("P") : type == 2 ? QStringLiteral("R") : QStringLiteral("O");
        out.push_back(a);
    });
    return out;
}

std::vector<TPointFichier> LitPoints(const QStringList &lignes)
{
    std::vector<TPointFichier> out;
    RecupPourChaque(lignes, false, QLatin1Char('|'), [&](const QStringList &c, int n) {
        TPointFichier p;
        // Numbers the records from 1 without gaps, which differs from the line number as soon as
        // the file has a blank line.
        p.Index = int(out.size()) + 1;
        p.EleveId = RecupEntier(c, 0, n, QStringLiteral("identifiant d'élève"));
        p.MatiereId = RecupEntier(c, 1, n, QStringLiteral("identifiant de matière"));
        p.Periode = RecupEntier(c, 2, n, QStringLiteral("période"));
        p.Cote = RecupTexte(c, 3);
        p.Comportement = RecupTexte(c, 4);
        p.Remarque = RecupTexte(c, 5);
        out.push_back(p);
    });
    return out;
}

std::vector<TCommentaireFichier> LitCommentaires(const QStringList &lignes)
{
    std::vector<TCommentaireFichier> out;
    // Same separator as the grades file but without the subject column, so the period is the
    // second field here and the third there.
    RecupPourChaque(lignes, false, QLatin1Char('|'), [&](const QStringList &c, int n) {
        TCommentaireFichier m;
        m.Index = int(out.size()) + 1;
        m.EleveId = RecupEntier(c, 0, n, QStringLiteral("identifiant d'élève"));
        m.Periode = RecupEntier(c, 1, n, QStringLiteral("période"));
        m.Commentaire1 = RecupTexte(c, 2);
        m.Commentaire2 = RecupTexte(c, 3);
        out.push_back(m);
    });
    return out;
}

std::vector<TRepasFichier> LitRepas(const QStringList &lignes)
{
    std::vector<TRepasFichier> out;
    RecupPourChaque(lignes, true, QLatin1Char(';'), [&](const QStringList &c, int n) {
        TRepasFichier r;
        r.EleveId = RecupEntier(c, 0, n, QStringLiteral("identifiant d'élève"));
        r.RepasTypeId = RecupEntier(c, 1, n, QStringLiteral("type de repas"));
        // A date of "0" is replaced by 1 January 2099 instead of being parsed. Any other text must
        // be a real date.
        r.Date = c.value(2).trimmed() == QLatin1String("0") ? QDate(2099, 1, 1)
                                                             : RecupDate(c, 2, n, QStringLiteral("date du repas"));
        const QString heure = c.value(3).trimmed();
        // "0" or nothing means midnight. Otherwise the first five characters must form a time:
        // "12:30:00" gives "12:30", while "9:30" is refused because two digits are expected for
        // the hour.
        if (heure == QLatin1String("0") || heure.isEmpty()) {
            r.Heure = QStringLiteral("00:00");
        } else {
            const QTime t = QTime::fromString(heure.left(5), QStringLiteral("HH:mm"));
            if (!t.isValid())
                RecupRefuseLigne(n, QStringLiteral("heure du repas"), heure);
            r.Heure = t.toString(QStringLiteral("HH:mm"));
        }
        r.Cout = RecupMontant(c, 4, n, QStringLiteral("coût"));
        r.RepasEleveId = RecupEntier(c, 5, n, QStringLiteral("identifiant du repas"));
        r.ProfId = RecupEntier(c, 6, n, QStringLiteral("identifiant du professeur"));
        out.push_back(r);
    });
    return out;
}

// Skips the header line, then requires both dates and an amount within the money range; the label
// is the one free text and may be empty.
std::vector<TFraisFichier> LitFrais(const QStringList &lignes)
{
    std::vector<TFraisFichier> out;
    RecupPourChaque(lignes, true, QLatin1Char(';'), [&](const QStringList &c, int n) {
        out.push_back({RecupEntier(c, 0, n, QStringLiteral("identifiant de frais")), c.value(1).trimmed(),
                       RecupMontant(c, 2, n, QStringLiteral("montant")),
                       RecupDate(c, 3, n, QStringLiteral("date du frais")),
                       RecupDate(c, 4, n, QStringLiteral("date d'échéance"))});
    });
    return out;
}

// Links a fee to a pupil by three identifiers. Whether that fee and that pupil exist is not
// checked here but in RecreeFraisEleves.
std::vector<TFraisEleveFichier> LitFraisEleves(const QStringList &lignes)
{
    std::vector<TFraisEleveFichier> out;
    RecupPourChaque(lignes, true, QLatin1Char(';'), [&](const QStringList &c, int n) {
        out.push_back({RecupEntier(c, 0, n, QStringLiteral("identifiant de frais élève")),
                       RecupEntier(c, 1, n, QStringLiteral("identifiant de frais")),
                       RecupEntier(c, 2, n, QStringLiteral("identifiant d'élève"))});
    });
    return out;
}

// Lists the pupils of the loaded classes, once each: a pupil found in two classes keeps the first
// one's label. Pupils attached to no class are not in the result, which is why ReattribueEleveIds
// checks the ELEVES table itself.
std::vector<TEleveBase> ElevesBase(TEcole &ecole)
{
    std::vector<TEleveBase> out;
    QSet<int> vus;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; classe && i < classe->NbEleves(); ++i) {
            const TEleve *e = classe->GetEleve(i);
            if (!e || vus.contains(e->ELEVE_ID))
                continue;
            vus.insert(e->ELEVE_ID);
            TEleveBase b;
            b.EleveId = e->ELEVE_ID;
            b.Nom = e->NOM.toUpper();
            b.Prenom = e->PRENOM;
            b.Classe = classe->GetLibelle();
            // Falls back on CTI_ID when the pupil has no MATRICULE; VerifieEleves compares
            // whichever of the two was kept.
            b.Matricule = e->MATRICULE.isEmpty() ? e->CTI_ID : e->MATRICULE;
            out.push_back(b);
        }
    }
    return out;
}

// Looks up each pupil of the file in the base. The name must be equal first; then the same
// identifier gives mark "1", or the same non-empty matricule gives mark "2". The search stops at
// the first match, and base pupils left without a mark are those the file does not know.
TVerificationEleves VerifieEleves(const std::vector<TEleveFichier> &fichier, std::vector<TEleveBase> &base)
{
    TVerificationEleves v;
    for (const TEleveFichier &f : fichier) {
        // Taken over the whole file, pupils not found included, so that identifiers handed out
        // above it cannot collide with one used in the file.
        v.IdMaximum = std::max(v.IdMaximum, f.EleveId);
        bool trouve = false;
        for (TEleveBase &b : base) {
            if (b.Nom != f.Nom)
                continue;
            if (b.EleveId == f.EleveId) {
                b.Marque = QStringLiteral("1");
                b.Icone = IconeTrouveParId;
                ++v.ParId;
            } else if (!f.Matricule.isEmpty() && b.Matricule == f.Matricule) {
                b.Marque = QStringLiteral("2");
                b.Icone = IconeManquant;
                ++v.ParMatricule;
            } else {
                continue;
            }
            b.IdFichier = f.EleveId;
            trouve = true;
            break;
        }
        if (!trouve)
            v.NonTrouves.push_back(f);
    }
    return v;
}

// Builds the map from old to new identifier; mark "1" stays out of it. With a maximum of 500,
// pupil 40 marked "2" with file identifier 87 gives 40 to 87, and unmarked pupils 55 and 56
// receive 501 and 502 in list order.
QHash<int, int> CarteReattribution(const std::vector<TEleveBase> &base, int idMaximum)
{
    QHash<int, int> carte;
    int suivant = idMaximum;
    for (const TEleveBase &b : base) {
        if (b.Marque == QLatin1String("2") && b.IdFichier != b.EleveId)
            carte.insert(b.EleveId, b.IdFichier);
        else if (b.Marque.isEmpty())
            carte.insert(b.EleveId, ++suivant);
    }
    return carte;
}

// Renumbers pupils in every table that holds their identifier, then sets the counter. The checks
// run before the transaction opens, so a refusal leaves the data as it was.
void ReattribueEleveIds(TDatabase &db, const QHash<int, int> &carte, int compteur)
{
    ExigeDroit({.Module = ModuleDroit::Signaletique});
    // Two pupils must never end with one identifier: the new ones are all
    // different, and none is held by a pupil the map leaves in place.
    QSet<int> nouveaux;
    for (auto it = carte.cbegin(); it != carte.cend(); ++it) {
        // Zero must be refused along with negatives: the update passes through the negated value,
        // and 0 has no distinct negative to be turned back from.
        if (it.value() <= 0)
            throw Exception(QStringLiteral("L'identifiant %1 n'est pas valable : rien n'a été modifié.").arg(it.value()));
        if (nouveaux.contains(it.value()))
            throw Exception(QStringLiteral("Deux élèves recevraient l'identifiant %1 : rien n'a été modifié.")
                                .arg(it.value()));
        nouveaux.insert(it.value());
        // Raises the caller's counter value when a new identifier goes beyond it. Identifiers left
        // in place are not considered, so the caller's value has to cover those.
        compteur = std::max(compteur, it.value());
    }
    {
        TQuery q(&db);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ELEVES"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int id = q.Fields(0).AsInteger();
            // An existing negative identifier would be turned positive by the sign change below,
            // although the map does not mention it.
            if (id < 0)
                throw Exception(QStringLiteral("L'élève %1 a un identifiant négatif : rien n'a été modifié.").arg(id));
            // A new identifier already in use is accepted when its present holder is itself in the
            // map and so moves away.
            if (nouveaux.contains(id) && !carte.contains(id))
                throw Exception(
                    QStringLiteral("L'identifiant %1 est déjà celui d'un autre élève : rien n'a été modifié.").arg(id));
        }
    }
    const QStringList tables = RecupTablesEleve(db);
    TSaveTransaction transaction;
    // Through negative identifiers, so that an old and a new one that
    // coincide never meet in one table.
    for (const QString &table : tables) {
        TQuery u(&db);
        // A table name cannot be a bound parameter, so it is joined into the text; it comes from
        // the registered schema, not from the file.
        u.SQL().Add(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ELEVE_ID = :iNouveau WHERE ELEVE_ID = :iAncien"));
        u.SetKeepPrepared(true);
        for (auto it = carte.cbegin(); it != carte.cend(); ++it) {
            // With 40 to 87 and 87 to 501, the rows become -87 and -501, then 87 and 501. Written
            // directly, 40 could become 87 first and then be carried on to 501 with the other
            // pupil's rows.
            u.ParamByName(QStringLiteral("iNouveau")).SetAsInteger(-it.value());
            u.ParamByName(QStringLiteral("iAncien")).SetAsInteger(it.key());
            u.ExecSQL();
        }
        TQuery s(&db);
        s.SQL().Add(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ELEVE_ID = -ELEVE_ID WHERE ELEVE_ID < 0"));
        s.ExecSQL();
    }
    TQuery c(&db);
    // Inside the same transaction as the renumbering, so the counter and the identifiers change
    // together or not at all.
    c.SQL().Add(QStringLiteral("UPDATE COUNTERS SET VALUE = :iValeur WHERE TABLE_NAME = 'ELEVES'"));
    c.ParamByName(QStringLiteral("iValeur")).SetAsInteger(compteur);
    c.ExecSQL();
    transaction.Commit();
}

// Looks for each record by pupil, date and period and returns how many are missing. A missing one
// gets mark "1"; a present one has its mark cleared, so the check can be repeated on the same
// list. The absence type is not compared.
int VerifieAbsences(TDatabase &db, std::vector<TAbsenceFichier> &absences)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = :iEleve AND DATE_ABS = :dDate AND "
                               "HEURE = :iHeure"));
    int manquantes = 0;
    for (TAbsenceFichier &a : absences) {
        // The same query serves all records, so it is closed before new values are bound and it is
        // opened again.
        q.Close();
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(a.EleveId);
        q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(TDateTime::FromDate(a.Date));
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(a.Heure);
        q.Open();
        const bool present = !q.Eof() && q.Fields(0).AsInteger() > 0;
        a.Marque = present ? QString() : QStringLiteral("1");
        a.Icone = present ? IconeOk : IconeManquant;
        manquantes += present ? 0 : 1;
    }
    return manquantes;
}

// Inserts the absences, each justified one with its own justification row. The three models are
// looked up before the transaction opens, so a missing model stops the run before the first write.
TResultatRecreation RecreeAbsences(TDatabase &db, TEcole &ecole, const std::vector<TAbsenceFichier> &absences,
                                   int justifAbsence, int justifRetard, int justifPresent)
{
    ExigeDroit({.Module = ModuleDroit::Absences});
    if (justifAbsence <= 0 || justifRetard <= 0 || justifPresent <= 0)
        throw Exception(QStringLiteral("Veuillez indiquer les ID des justificatifs"));
    TModeleJustificatifs *modeles = ecole.GetModeleJustificatifs();
    QHash<QString, const TModeleJustificatif *> parType;
    const std::pair<QString, int> choix[] = {
        {QStringLiteral("O"), justifAbsence}, {QStringLiteral("R"), justifRetard}, {QStringLiteral("P"), justifPresent}};
    for (const auto &[type, id] : choix) {
        const TModeleJustificatif *m = modeles ? modeles->FindById(id) : nullptr;
        if (!m)
            throw Exception(QStringLiteral("Le modèle de justificatif %1 n'existe pas : rien n'a été enregistré.").arg(id));
        parType.insert(type, m);
    }
    TResultatRecreation r;
    TSaveTransaction transaction;
    // Read once, so all the rows of one run carry the same modification time.
    const TDateTime maintenant = DataModule1->GetServerDateTime();
    TQuery j(&db);
    j.SQL().Add(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, VALIDE) "
                               "VALUES (:iJustif, :iModele, 0, 'LMV', :iValide)"));
    j.SetKeepPrepared(true);
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, JUSTIF_ID, TYPE_ABSENCE, HEURE_RETARD, "
                               "PROF_ID, DATE_MODIF, CODE_USER, FLG_LMV) VALUES (:iEleve, :dDate, :iHeure, :iJustif, "
                               ":iType, NULL, NULL, :dModif, 'LMV', NULL)"));
    q.SetKeepPrepared(true);
    const auto ecrit = [&](int i) {
        const TAbsenceFichier &a = absences[size_t(i)];
        const int type = a.Type == QLatin1String("O") ? kAbsent : a.Type == QLatin1String("R") ? kRetard : kPresent;
        // The justification goes in before the absence because the absence refers to it. When the
        // absence turns out to be a duplicate, the rollback to the savepoint removes the
        // justification too, and no orphan remains.
        if (a.Justifie) {
            const TModeleJustificatif *m = parType.value(a.Type);
            const int id = DataModule1->NextCounter(QStringLiteral("JUSTIFICATIFS"));
            j.ParamByName(QStringLiteral("iJustif")).SetAsInteger(id);
            j.ParamByName(QStringLiteral("iModele")).SetAsInteger(m->Id);
            j.ParamByName(QStringLiteral("iValide")).SetAsInteger(m->Valide ? 1 : 0);
            j.ExecSQL();
            q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(id);
        } else {
            // The prepared query keeps its parameters from one row to the next; without this an
            // unjustified absence would take the previous row's justification.
            q.ParamByName(QStringLiteral("iJustif")).Clear();
        }
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(a.EleveId);
        q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(TDateTime::FromDate(a.Date));
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(a.Heure);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        q.ParamByName(QStringLiteral("dModif")).SetAsDateTime(maintenant);
        q.ExecSQL();
    };
    RecupEcritLignes(db, int(absences.size()), ecrit, [&](int i) {
        const TAbsenceFichier &a = absences[size_t(i)];
        return QStringLiteral("Une erreur s'est produite pour l'élève : %1 - date : %2 - période : %3")
            .arg(a.EleveId)
            .arg(a.Date.toString(QStringLiteral("dd/MM/yyyy")))
            .arg(a.Heure);
    }, r);
    transaction.Commit();
    return r;
}

// Looks for the card line of each grade, on the current card and then on the former one, and
// writes the grade there if `injecter` is set. The editing right is asked only in that case. Each
// row is saved on its own with no transaction opened here, so an exception midway leaves earlier
// rows written.
std::vector<TAnomalie> VerifiePoints(TEcole &ecole, std::vector<TPointFichier> &points, bool injecter,
                                     bool seulementCoteIncorrecte, const std::function<void(int, int)> &progression)
{
    if (injecter)
        ExigeDroit({.Module = ModuleDroit::Bulletins});
    std::vector<TAnomalie> anomalies;
    QSet<int> inconnus;
    TMatieres *matieres = ecole.GetMatieres();
    TEleve *precedent = nullptr;
    int position = 0;
    for (TPointFichier &p : points) {
        ++position;
        if (progression)
            progression(position, int(points.size()));
        const auto anomalie = [&](const QString &texte) {
            anomalies.push_back({QString::number(p.EleveId), QString::number(p.MatiereId), QString::number(p.Periode), texte});
        };
        TEleve *eleve = ecole.GetEleveById(p.EleveId);
        if (!eleve) {
            p.Icone = IconeManquant;
            // An unknown pupil is reported once, however many grades the file holds for them, but
            // each of those rows still gets the missing icon.
            if (!inconnus.contains(p.EleveId)) {
                inconnus.insert(p.EleveId);
                anomalie(QStringLiteral("Eleve ID inconnu"));
            }
            continue;
        }
        if (!matieres || !matieres->FindById(p.MatiereId)) {
            p.Icone = IconeManquant;
            anomalie(QStringLiteral("Matiere ID inconnue"));
            continue;
        }
        // Cards stay loaded while consecutive rows concern the same pupil, so a file sorted by
        // pupil loads them once.
        if (precedent && precedent != eleve)
            RecupSauveBulletin(precedent);
        precedent = eleve;
        // Returns the line together with the collection that holds it, because saving goes through
        // the collection. A null card or a missing period gives two null pointers, which lets the
        // callers pass a card that was not found.
        const auto cherche = [&](TBulletinEleve *b) -> std::pair<TBulletinEleveMatieres *, TBulletinEleveMatiere *> {
            TBulletinElevePeriode *periode = b ? b->GetPeriodes()->GetByNum(p.Periode) : nullptr;
            if (!periode)
                return {nullptr, nullptr};
            TBulletinEleveMatieres *lignes = periode->GetMatieres();
            return {lignes, lignes->GetByMatiere(p.MatiereId)};
        };
        TBulletinEleve *bulletin = nullptr;
        try {
            bulletin = eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            // Only a writing run creates the missing card. A plain check leaves it null and goes
            // on to the former card.
            bulletin = injecter ? eleve->CreeBulletin() : nullptr;
        }
        auto [lignes, ligne] = cherche(bulletin);
        if (!ligne) {
            TBulletinEleve *ancien = nullptr;
            try {
                ancien = eleve->GetAncienBulletin();
            } catch (const ENoBulletinEleve &) {
            }
            // Replaces both pointers together: a line from the former card must be saved through
            // that card's own collection.
            std::tie(lignes, ligne) = cherche(ancien);
        }
        if (!ligne) {
            p.Icone = IconeManquant;
            // The flag silences this message alone. The row still gets the missing icon, and
            // unknown pupils or subjects are still reported.
            if (!seulementCoteIncorrecte)
                anomalie(QStringLiteral("Matiere non reprise au bulletin"));
            continue;
        }
        p.Icone = IconeOk;
        if (injecter) {
            QString refus;
            RecupInjecte(*lignes, *ligne, p, refus);
            if (!refus.isEmpty()) {
                // A refused grade marks the row as missing although its accepted values were
                // saved.
                p.Icone = IconeManquant;
                anomalie(refus);
            }
        }
    }
    RecupSauveBulletin(precedent);
    return anomalies;
}

// Checks that the pupil's current card has the period of each comment and, with `injecter`, stores
// both comments on it. Unlike VerifiePoints, it neither creates a card nor looks at the former
// one.
std::vector<TAnomalie> VerifieCommentaires(TEcole &ecole, std::vector<TCommentaireFichier> &commentaires,
                                           bool injecter)
{
    if (injecter)
        ExigeDroit({.Module = ModuleDroit::Bulletins});
    std::vector<TAnomalie> anomalies;
    QSet<int> inconnus;
    for (TCommentaireFichier &c : commentaires) {
        const auto anomalie = [&](const QString &texte) {
            c.Icone = IconeManquant;
            anomalies.push_back({QString::number(c.EleveId), QString(), QString::number(c.Periode), texte});
        };
        TEleve *eleve = ecole.GetEleveById(c.EleveId);
        if (!eleve) {
            if (!inconnus.contains(c.EleveId)) {
                inconnus.insert(c.EleveId);
                anomalie(QStringLiteral("Eleve ID inconnu"));
            } else {
                c.Icone = IconeManquant;
            }
            continue;
        }
        TBulletinEleve *bulletin = nullptr;
        try {
            bulletin = eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
        }
        if (!bulletin) {
            anomalie(QStringLiteral("Bulletin non attribué"));
            // The cards are released on each way out once a lookup was tried, so none stays loaded
            // from one record to the next.
            eleve->ReleaseBulletins();
            continue;
        }
        TBulletinElevePeriode *periode = bulletin->GetPeriodes()->GetByNum(c.Periode);
        if (!periode) {
            anomalie(QStringLiteral("Matiere non reprise au bulletin"));
            eleve->ReleaseBulletins();
            continue;
        }
        c.Icone = IconeOk;
        if (injecter) {
            // Both remarks are overwritten, even by an empty comment from the file.
            periode->REMARQUES_EDUCATEUR = c.Commentaire1.trimmed();
            periode->REMCOMPETDISCIPLINE = c.Commentaire2.trimmed();
            bulletin->GetPeriodes()->Add(periode);
            bulletin->GetPeriodes()->SaveAll();
        }
        eleve->ReleaseBulletins();
    }
    return anomalies;
}

// Works on a copy for printing, so the caller's list keeps its identifiers. A pupil field made of
// digits is replaced by the name, and the subject by its official label; an identifier that is not
// found stays as a number.
std::vector<TAnomalie> AnomaliesAImprimer(TEcole &ecole, const std::vector<TAnomalie> &anomalies)
{
    std::vector<TAnomalie> out = anomalies;
    TMatieres *matieres = ecole.GetMatieres();
    for (TAnomalie &a : out) {
        // Starts false for an empty field, so a row without a pupil is left as it is.
        bool chiffres = !a.Eleve.isEmpty();
        for (const QChar ch : a.Eleve)
            chiffres = chiffres && ch.isDigit();
        if (!chiffres)
            continue;
        if (const TEleve *e = ecole.GetEleveById(a.Eleve.toInt()))
            a.Eleve = e->GetNomPrenom();
        if (const TMatiere *m = matieres ? matieres->FindById(a.Matiere.toInt()) : nullptr)
            a.Matiere = m->LIBELLE_OFFICIEL;
    }
    return out;
}

// Puts meals back from the given start date. The run is refused if meals already exist from that
// date on or if a teacher is unknown, and both checks are made inside the money transaction,
// before the first write.
TResultatRecreation RecreeRepas(TDatabase &db, TEcole &ecole, const std::vector<TRepasFichier> &repas, QDate debut)
{
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    if (!debut.isValid())
        throw Exception(QStringLiteral("Veuillez indiquer la date de début des repas."));
    TTransactionArgent transaction;
    const int presents = RecupCompte(db, QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE DATE_REPAS >= :dDebut"),
                                     [&](TQuery &q) {
                                         q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(TDateTime::FromDate(debut));
                                     });
    if (presents > 0)
        throw Exception(QStringLiteral("Cette prodécure ne peut être exécutée si des repas sont présentes à partir du ") +
                        debut.toString(QStringLiteral("dd-MM-yyyy")));
    TPersonnels *personnels = ecole.GetPersonnels();
    // Checks every teacher first, so the write step below can use `personnels` for a positive
    // ProfId without testing it for null.
    for (const TRepasFichier &r : repas)
        if (r.ProfId > 0 && (!personnels || !personnels->FindByProfId(r.ProfId)))
            throw Exception(QStringLiteral("Prof ID : %1 non trouvé").arg(r.ProfId));
    const TDateTime maintenant = DataModule1->GetServerDateTime();
    TQuery del(&db);
    del.SQL().Add(QStringLiteral("DELETE FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = :iRepas"));
    del.SetKeepPrepared(true);
    TQuery ins(&db);
    ins.SQL().Add(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, HEURE_REPAS, REPAS_TYPE_ID, "
                                 "ELEVE_ID, COUT, PERSONNEL_ID, ANNEE_SCOLAIRE, CODE_USER, DATE_ENREGISTREMENT, "
                                 "VERSION_QUIO) VALUES (:iRepas, :dDate, :dHeure, :iType, :iEleve, :cCout, "
                                 ":iPersonnel, :iAnnee, :sUser, :dEnreg, :sVersion)"));
    ins.SetKeepPrepared(true);
    TResultatRecreation res;
    RecupEcritLignes(db, int(repas.size()), [&](int i) {
        const TRepasFichier &r = repas[size_t(i)];
        // A record with neither pupil nor teacher removes the meal with that identifier instead of
        // inserting one. It counts among the written rows, even when there was nothing to delete.
        if (r.EleveId == 0 && r.ProfId == 0) {
            del.ParamByName(QStringLiteral("iRepas")).SetAsInteger(r.RepasEleveId);
            del.ExecSQL();
            return;
        }
        const TPersonnel *p = r.ProfId > 0 ? personnels->FindByProfId(r.ProfId) : nullptr;
        ins.ParamByName(QStringLiteral("iRepas")).SetAsInteger(r.RepasEleveId);
        ins.ParamByName(QStringLiteral("dDate")).SetAsDateTime(TDateTime::FromDate(r.Date));
        ins.ParamByName(QStringLiteral("dHeure"))
            .SetAsDateTime(TDateTime::FromTime(QTime::fromString(r.Heure, QStringLiteral("HH:mm"))));
        ins.ParamByName(QStringLiteral("iType")).SetAsInteger(r.RepasTypeId);
        ins.ParamByName(QStringLiteral("iEleve")).SetAsInteger(r.EleveId);
        ins.ParamByName(QStringLiteral("cCout")).SetAsCurrency(Currency::FromDouble(r.Cout));
        // The file gives a teacher's ProfId while the table holds the staff member's own Id, so it
        // is translated here. A pupil's meal gets 0.
        ins.ParamByName(QStringLiteral("iPersonnel")).SetAsInteger(p ? p->Id : 0);
        ins.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
        ins.ParamByName(QStringLiteral("sUser")).SetAsString(kUtilisateurRecuperation);
        ins.ParamByName(QStringLiteral("dEnreg")).SetAsDateTime(maintenant);
        ins.ParamByName(QStringLiteral("sVersion")).SetAsString(GetVersionApplication());
        ins.ExecSQL();
    }, [&](int i) { return QStringLiteral("Repas %1").arg(repas[size_t(i)].RepasEleveId); }, res);
    transaction.Commit();
    return res;
}

// Inserts fees with the identifiers given by the file. The run is refused when the table holds one
// above `dernierId`: with 120, an existing fee 121 stops it, while fee 120 does not.
TResultatRecreation RecreeFrais(TDatabase &db, int anneeScolaire, const std::vector<TFraisFichier> &frais, int dernierId)
{
    ExigeDroit({.Module = ModuleDroit::FraisScolaire, .Compte = TCompteDroit::Frais});
    TTransactionArgent transaction;
    const int presents = RecupCompte(db, QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID > :iDernier"),
                                     [&](TQuery &q) { q.ParamByName(QStringLiteral("iDernier")).SetAsInteger(dernierId); });
    if (presents > 0)
        throw Exception(
            QStringLiteral("Cette prodécure ne peut être exécutée si des frais sont présent à partir de l'ID %1").arg(dernierId));
    const TDateTime maintenant = DataModule1->GetServerDateTime();
    TQuery ins(&db);
    ins.SQL().Add(QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, ANNEE_SCOLAIRE, LIBELLE, TYPE_COMPTABILISATION, MONTANT, "
                                 "FLG_FRAIS_INDIVIDUEL, TYPE_FRAIS, FRAIS_PARENT_ID, DATE_FRAIS, FLG_FALCULTATIF, "
                                 "DATE_ECHEANCE, AJOUTER_PAR, DATE_AJOUT) VALUES (:iFrais, :iAnnee, :sLibelle, 0, "
                                 ":cMontant, 0, 0, 0, :dFrais, 0, :dEcheance, :sUser, :dAjout)"));
    ins.SetKeepPrepared(true);
    TResultatRecreation r;
    RecupEcritLignes(db, int(frais.size()), [&](int i) {
        const TFraisFichier &f = frais[size_t(i)];
        ins.ParamByName(QStringLiteral("iFrais")).SetAsInteger(f.FraisId);
        ins.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
        ins.ParamByName(QStringLiteral("sLibelle")).SetAsString(f.Libelle);
        // The amount was already tested against the money range by RecupMontant when the file was
        // read, so this conversion repeats one that succeeded.
        ins.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Currency::FromDouble(f.Montant));
        ins.ParamByName(QStringLiteral("dFrais")).SetAsDateTime(TDateTime::FromDate(f.DateFrais));
        ins.ParamByName(QStringLiteral("dEcheance")).SetAsDateTime(TDateTime::FromDate(f.DateEcheance));
        ins.ParamByName(QStringLiteral("sUser")).SetAsString(kUtilisateurRecuperation);
        ins.ParamByName(QStringLiteral("dAjout")).SetAsDateTime(maintenant);
        ins.ExecSQL();
    }, [&](int i) { return QStringLiteral("Frais %1").arg(frais[size_t(i)].FraisId); }, r);
    transaction.Commit();
    return r;
}

TResultatRecreation RecreeFraisEleves(TDatabase &db, const std::vector<TFraisEleveFichier> &fraisEleves)
{
    ExigeDroit({.Module = ModuleDroit::FraisScolaire, .Compte = TCompteDroit::Frais});
    TTransactionArgent transaction;
    // Checked under the money lock: an identifier already used, a fee or a
    // pupil that does not exist refuses the whole file.
    const auto compte = [&](const QString &sql, int id) {
        return RecupCompte(db, sql, [&](TQuery &q) { q.ParamByName(QStringLiteral("iId")).SetAsInteger(id); });
    };
    // All records are checked before the first insert. An identifier that appears twice within the
    // file passes here, since neither row is stored yet; the second is then met as a key violation
    // and counted as ignored.
    for (const TFraisEleveFichier &f : fraisEleves) {
        if (compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ELEVE_ID = :iId"), f.FraisEleveId) > 0)
            throw Exception(QStringLiteral("Le frais élève %1 existe déjà : rien n'a été enregistré.").arg(f.FraisEleveId));
        if (compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = :iId"), f.FraisId) == 0)
            throw Exception(QStringLiteral("Le frais %1 du frais élève %2 n'existe pas : rien n'a été enregistré.")
                                .arg(f.FraisId)
                                .arg(f.FraisEleveId));
        if (compte(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = :iId"), f.EleveId) == 0)
            throw Exception(QStringLiteral("L'élève %1 du frais élève %2 n'existe pas : rien n'a été enregistré.")
                                .arg(f.EleveId)
                                .arg(f.FraisEleveId));
    }
    const TDateTime maintenant = DataModule1->GetServerDateTime();
    TQuery ins(&db);
    ins.SQL().Add(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, FRAIS_ID, ELEVE_ID, AJOUTER_PAR, DATE_AJOUT) "
                                 "VALUES (:iFraisEleve, :iFrais, :iEleve, :sUser, :dAjout)"));
    ins.SetKeepPrepared(true);
    TResultatRecreation r;
    RecupEcritLignes(db, int(fraisEleves.size()), [&](int i) {
        const TFraisEleveFichier &f = fraisEleves[size_t(i)];
        ins.ParamByName(QStringLiteral("iFraisEleve")).SetAsInteger(f.FraisEleveId);
        ins.ParamByName(QStringLiteral("iFrais")).SetAsInteger(f.FraisId);
        ins.ParamByName(QStringLiteral("iEleve")).SetAsInteger(f.EleveId);
        ins.ParamByName(QStringLiteral("sUser")).SetAsString(kUtilisateurRecuperation);
        ins.ParamByName(QStringLiteral("dAjout")).SetAsDateTime(maintenant);
        ins.ExecSQL();
    }, [&](int i) { return QStringLiteral("Frais élève %1").arg(fraisEleves[size_t(i)].FraisEleveId); }, r);
    // Reached only when no row raised a real error; an exception leaves the function before this
    // call, so nothing is committed.
    transaction.Commit();
    return r;
}

} // namespace recuperation
