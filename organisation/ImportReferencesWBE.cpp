/*
 * Loads semicolon-separated text files into the tables they are named after. Each file is read and
 * checked in memory against the declared schema, then the database is asked whether the tables
 * exist and which rows belong to the school; only after that are rows written, by key, as an
 * update or else an insert. The first refusal ends the import before any write, with a message,
 * the file and, where one is at fault, the line. A TListesCsv supplies the accepted tables, their
 * writing order and the messages, so one path serves several sets of lists.
 */
#include "organisation/ImportReferencesWBE.h"

#include "core/CoreSchema.h"
#include "core/Droits.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "platform/Schema.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace {
// The published WBE lists.
const TListesCsv &ListesWBE()
{
    // Built on the first call and kept for the whole run, so the reference returned stays valid.
    // The names must be in upper case, since ImportWbeTable compares them with the upper-cased
    // file name, and their order is the order of writing.
    static const TListesCsv listes{
        {QStringLiteral("PR_MATIERE_CADRE"), QStringLiteral("PR_MATIERE"), QStringLiteral("PR_MATIERE_OBG_OPTION"),
         QStringLiteral("WBE_CADRE_REFERENCE"), QStringLiteral("LISTE_FONCTIONS"),
         QStringLiteral("LISTE_ACCROCHE_COUR_FONCTION"), QStringLiteral("LISTE_ECOLE_WBE"),
         QStringLiteral("LISTE_OPTION")},
        QStringLiteral("Le fichier %1 ne correspond à aucune liste de référence connue."),
        QStringLiteral(" (le module carnet d'attribution est-il activé ?)"),
        QStringLiteral("L'importation des listes de référence a échoué ; rien n'a été enregistré : %1"),
        QStringLiteral("Le dossier %1 ne contient aucune liste de référence."),
        false,
        {},
        {}};
    return listes;
}

// A checked file: its table, the declared columns in the file's order, the
// key's positions among them and the rows (null for an empty field).
struct ImportWbeFichier
{
    QString nom;
    // This pointer and those of colonnes lead to the schema's own declarations; nothing here owns
    // or frees them.
    const TableDef *table = nullptr;
    std::vector<const ColumnDef *> colonnes;
    std::vector<int> cle;
    std::vector<std::vector<QVariant>> lignes;
    std::vector<int> numeros; // each row's line in the file
};

// Why a file was refused. A line of 0 means that the refusal concerns the file as a whole, such as
// an unknown name or a missing header, and not one of its lines.
struct ImportWbeRefus
{
    QString message;
    int ligne = 0;
};

// Finds the table from the file name alone, whatever its case or folder: "pr_matiere.csv" gives
// PR_MATIERE. Only the last suffix is removed, so "PR_MATIERE.2.csv" gives "PR_MATIERE.2" and
// matches nothing. Null when the name is not in the list or the schema does not declare the table.
const TableDef *ImportWbeTable(const QString &nomFichier, const TListesCsv &listes)
{
    const QFileInfo info(nomFichier);
    if (info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
        return nullptr;
    const QString base = info.completeBaseName().toUpper();
    for (const QString &t : listes.Tables)
        if (base == t)
            return Schema::FindTable(base);
    return nullptr;
}

// The key that says which row a line updates: the primary key, or for the
// study options their unique pair.
QStringList ImportWbeCle(const TableDef &t)
{
    if (!t.primaryKey.isEmpty())
        return t.primaryKey;
    return t.uniqueIndexes.empty() ? QStringList() : t.uniqueIndexes.front();
}

// Parses as 64 bits, then keeps to the range of a 32-bit int: 2147483647 passes, 2147483648 is
// read but refused. The value is meaningful only when the result is true.
bool ImportWbeEntier(const QString &texte, qlonglong &valeur)
{
    bool ok = false;
    valeur = texte.toLongLong(&ok);
    return ok && valeur >= std::numeric_limits<int>::min() && valeur <= std::numeric_limits<int>::max();
}

QString ImportWbeErreurLigne(const QString &fichier, int ligne, const QString &texte)
{
    return QStringLiteral("Le fichier %1, ligne %2 : %3").arg(fichier).arg(ligne).arg(texte);
}

// The key of a checked row, as the duplicate check writes it.
QString ImportWbeCleTexte(const ImportWbeFichier &f, const std::vector<QVariant> &ligne)
{
    // The semicolon cannot occur inside a value, because the lines were split on it, so two
    // different composite keys never give the same text. Integers are compared as numbers: 007 and
    // 7 both give "7".
    QStringList cle;
    for (int k : f.cle)
        cle << ligne[std::size_t(k)].toString();
    return cle.join(QLatin1Char(';'));
}

// Reads and checks one file; false with the refusal filled in.
bool ImportWbeLire(const QString &chemin, ImportWbeFichier &f, ImportWbeRefus &refus, const TListesCsv &listes)
{
    // Set before any check, because the caller reports this name even when the file is refused.
    f.nom = QFileInfo(chemin).fileName();
    f.table = ImportWbeTable(chemin, listes);
    if (!f.table) {
        refus.message = listes.Inconnu.arg(f.nom);
        return false;
    }
    QFile file(chemin);
    if (!file.open(QIODevice::ReadOnly)) {
        refus.message =
            QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(f.nom, file.errorString());
        return false;
    }
    const QString texte = DecodeImportedText(file.readAll());
    // Splitting on the line feed alone serves both kinds of line ending: the carriage return, if
    // there is one, is removed from each line below.
    QStringList lignes = texte.split(QLatin1Char('\n'));
    const QStringList cle = ImportWbeCle(*f.table);
    QHash<QString, int> clesVues;
    bool entete = false;
    for (int n = 0; n < lignes.size(); ++n) {
        QString ligne = lignes[n];
        if (ligne.endsWith(QLatin1Char('\r')))
            ligne.chop(1);
        // Counts from 1 and includes the blank and comment lines, so that the number in a message
        // is the one a text editor shows.
        const int numero = n + 1;
        // A # marks a comment only as the very first character of the line; after a space, the
        // line is read as data.
        if (ligne.trimmed().isEmpty() || ligne.startsWith(QLatin1Char('#')))
            continue;
        // There is no quoting: every semicolon separates, and empty fields are kept. A line "A;B;"
        // therefore has three fields, the last one empty.
        const QStringList champs = ligne.split(QLatin1Char(';'));
        // The first line that is neither blank nor a comment names the columns, in any order and
        // any case. The rows after it are read by position against this list.
        if (!entete) {
            entete = true;
            QSet<QString> vues;
            for (const QString &champ : champs) {
                const QString nom = champ.trimmed().toUpper();
                // Any module's declaration of the table: the student records
                // declare the countries with fewer columns than the school's.
                const ColumnDef *def = Schema::FindColumn(f.table->name, nom);
                // An image has no place in a text file.
                if (def && listes.SansImages && def->type == ColType::Blob)
                    def = nullptr;
                if (!def) {
                    refus = {
                        ImportWbeErreurLigne(f.nom, numero,
                                             QStringLiteral("la colonne %1 n'existe pas dans la table %2.")
                                                 .arg(champ.trimmed(), f.table->name)),
                        numero};
                    return false;
                }
                if (vues.contains(nom)) {
                    refus = {
                        ImportWbeErreurLigne(f.nom, numero,
                                             QStringLiteral("la colonne %1 est nommée deux fois.").arg(nom)),
                        numero};
                    return false;
                }
                vues.insert(nom);
                f.colonnes.push_back(def);
            }
            // A missing required or key column is refused here, at the header; otherwise it would
            // come out only while writing, as a failed insert or an update unable to find its row.
            for (const ColumnDef &c : f.table->columns)
                if ((c.notNull || cle.contains(c.name)) && !vues.contains(c.name.toUpper())) {
                    refus = {
                        ImportWbeErreurLigne(f.nom, numero,
                                             QStringLiteral("la colonne obligatoire %1 manque.").arg(c.name)),
                        numero};
                    return false;
                }
            // The positions follow the order of the declared key, not that of the file, so that
            // key texts can be compared with those ImportWbeRespecteEcole builds from the
            // database. With the key A, B and the header "B;NOM;A", cle holds 2, 0.
            for (const QString &k : cle)
                for (int i = 0; i < int(f.colonnes.size()); ++i)
                    if (f.colonnes[std::size_t(i)]->name.compare(k, Qt::CaseInsensitive) == 0)
                        f.cle.push_back(i);
            continue;
        }
        // Checked before the fields are read, since each one is matched with colonnes by its
        // index.
        if (champs.size() != int(f.colonnes.size())) {
            refus = {
                ImportWbeErreurLigne(
                    f.nom, numero,
                    QStringLiteral("%1 valeur(s) au lieu de %2.").arg(champs.size()).arg(f.colonnes.size())),
                numero};
            return false;
        }
        std::vector<QVariant> valeurs;
        for (int i = 0; i < champs.size(); ++i) {
            const ColumnDef &c = *f.colonnes[std::size_t(i)];
            const QString valeur = champs[i].trimmed();
            if (valeur.isEmpty()) {
                // A key field cannot be empty even where the column allows NULL: in SQL, "= NULL"
                // matches no row, so the update would never find it again.
                if (c.notNull || cle.contains(c.name)) {
                    refus = {ImportWbeErreurLigne(
                                 f.nom, numero, QStringLiteral("la colonne %1 est obligatoire.").arg(c.name)),
                             numero};
                    return false;
                }
                // The null keeps the following values in line with their columns. When the row
                // already exists, it replaces the stored value: an empty field does not mean
                // "leave as is".
                valeurs.emplace_back();
                continue;
            }
            if (c.type == ColType::Integer) {
                qlonglong entier = 0;
                if (!ImportWbeEntier(valeur, entier)) {
                    refus = {
                        ImportWbeErreurLigne(f.nom, numero,
                                             QStringLiteral("la colonne %1 attend un nombre entier (« %2 »).")
                                                 .arg(c.name, valeur)),
                        numero};
                    return false;
                }
                valeurs.emplace_back(entier);
                continue;
            }
            // A size of 0 sets no limit. Types other than Integer get only this length check here
            // and are bound as text later.
            if (c.size > 0 && valeur.size() > c.size) {
                refus = {ImportWbeErreurLigne(
                             f.nom, numero,
                             QStringLiteral("la colonne %1 dépasse %2 caractères.").arg(c.name).arg(c.size)),
                         numero};
                return false;
            }
            valeurs.emplace_back(valeur);
        }
        // Without this check, a second line with the same key would silently overwrite what the
        // first had just written, and be counted as an update.
        const QString cleLigne = ImportWbeCleTexte(f, valeurs);
        if (const auto vue = clesVues.constFind(cleLigne); vue != clesVues.constEnd()) {
            refus = {ImportWbeErreurLigne(
                         f.nom, numero,
                         QStringLiteral("la clé %1 figure déjà à la ligne %2.").arg(cleLigne).arg(*vue)),
                     numero};
            return false;
        }
        clesVues.insert(cleLigne, numero);
        f.lignes.push_back(std::move(valeurs));
        f.numeros.push_back(numero);
    }
    // Reached with no header when the file holds only blank lines or comments. A header without
    // rows is accepted and writes nothing.
    if (!entete) {
        refus.message =
            QStringLiteral("Le fichier %1 est vide : la ligne des noms de colonnes manque.").arg(f.nom);
        return false;
    }
    return true;
}

// Asks the database itself, because a table the schema declares may not have been created there.
// Names are compared in upper case, as PostgreSQL folds unquoted names to lower case. On that
// server only ordinary and partitioned tables visible on the search path count, not views.
bool ImportWbeTableExiste(TDatabase &db, const QString &table)
{
    TQuery q(&db);
    if (db.Dialect().DialectKind() == SqlDialect::Kind::SQLite)
        q.SQL().Add(
            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = :t"));
    else
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class c WHERE c.relkind IN ('r', 'p') "
                                   "AND pg_catalog.pg_table_is_visible(c.oid) AND UPPER(c.relname) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(table.toUpper());
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// A line giving the school's own value, or naming one of the school's rows
// by its key, is refused: the file would make it official or overwrite it.
bool ImportWbeRespecteEcole(TDatabase &db, const ImportWbeFichier &f, const TLignesEcole &ecole,
                            ImportWbeRefus &refus)
{
    // Stays at -1 when the file does not have the column that marks the school's rows; only the
    // check on the keys then applies.
    int colonne = -1;
    for (int i = 0; i < int(f.colonnes.size()); ++i)
        if (f.colonnes[std::size_t(i)]->name.compare(ecole.Colonne, Qt::CaseInsensitive) == 0)
            colonne = i;
    const QStringList cle = ImportWbeCle(*f.table);
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :v")
                    .arg(cle.join(QStringLiteral(", ")), f.table->name, ecole.Colonne));
    // The marking value may be a text or a number, and is bound according to the type it was
    // given.
    if (ecole.Valeur.typeId() == QMetaType::QString)
        q.ParamByName(QStringLiteral("v")).SetAsString(ecole.Valeur.toString());
    else
        q.ParamByName(QStringLiteral("v")).SetAsInteger(ecole.Valeur.toLongLong());
    q.Open();
    // The keys of the school's rows, joined in the same way and order as ImportWbeCleTexte does,
    // so that one lookup per line is enough.
    QSet<QString> propres;
    for (; !q.Eof(); q.Next()) {
        QStringList valeurs;
        for (int k = 0; k < cle.size(); ++k)
            valeurs << q.Fields(k).AsString();
        propres.insert(valeurs.join(QLatin1Char(';')));
    }
    q.Close();
    for (std::size_t n = 0; n < f.lignes.size(); ++n) {
        const std::vector<QVariant> &ligne = f.lignes[n];
        const QString texteCle = ImportWbeCleTexte(f, ligne);
        QString texte;
        if (colonne >= 0 && !ligne[std::size_t(colonne)].isNull() &&
            ligne[std::size_t(colonne)].toString() == ecole.Valeur.toString())
            texte = QStringLiteral("la valeur %1 de la colonne %2 est réservée aux lignes propres à l'école.")
                        .arg(ecole.Valeur.toString(), ecole.Colonne);
        else if (propres.contains(texteCle))
            texte = QStringLiteral("la clé %1 est celle d'une ligne propre à l'école dans la table %2, que "
                                   "l'importation ne remplace pas.")
                        .arg(texteCle, f.table->name);
        if (!texte.isEmpty()) {
            refus = {ImportWbeErreurLigne(f.nom, f.numeros[n], texte), f.numeros[n]};
            return false;
        }
    }
    return true;
}

// Binds by the declared type of the column, not by the type of the variant; a null value clears
// the parameter, which matters because the same query is run again for each row.
void ImportWbeLier(TQuery &q, const QString &param, const ColumnDef &c, const QVariant &valeur)
{
    TParam &p = q.ParamByName(param);
    if (valeur.isNull()) {
        p.Clear();
        return;
    }
    if (c.type == ColType::Integer)
        p.SetAsInteger(valeur.toLongLong());
    else
        p.SetAsString(valeur.toString());
}

// Writes one checked file: each row updates the row of its key, or is added.
void ImportWbeEcrire(TDatabase &db, const ImportWbeFichier &f, TImportWBEResultat &r)
{
    // Parameters are numbered by column position. For the header "CODE;NOM" with the key CODE, the
    // update is "SET NOM = :v1 WHERE CODE = :k0" and the insert "(CODE, NOM) VALUES (:v0, :v1)".
    QStringList affectations;
    QStringList conditions;
    QStringList noms;
    QStringList params;
    for (int i = 0; i < int(f.colonnes.size()); ++i) {
        const QString nom = f.colonnes[std::size_t(i)]->name;
        noms << nom;
        params << QStringLiteral(":v%1").arg(i);
        if (std::find(f.cle.begin(), f.cle.end(), i) == f.cle.end())
            affectations << QStringLiteral("%1 = :v%2").arg(nom).arg(i);
    }
    for (int k : f.cle)
        conditions << QStringLiteral("%1 = :k%2").arg(f.colonnes[std::size_t(k)]->name).arg(k);
    // A file of key columns only has nothing to update: the key itself is
    // written again.
    if (affectations.isEmpty())
        for (int k : f.cle)
            affectations << QStringLiteral("%1 = :k%2").arg(f.colonnes[std::size_t(k)]->name).arg(k);

    TQuery maj(&db);
    maj.SQL().Add(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(f.table->name, affectations.join(QStringLiteral(", ")),
                           conditions.join(QStringLiteral(" AND "))));
    TQuery ajout(&db);
    ajout.SQL().Add(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(f.table->name, noms.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    for (const std::vector<QVariant> &ligne : f.lignes) {
        // Each value is bound to both queries at once: a key column as :k in the update and as :v
        // in the insert, the others as :v in both.
        for (int i = 0; i < int(ligne.size()); ++i) {
            const ColumnDef &c = *f.colonnes[std::size_t(i)];
            const bool estCle = std::find(f.cle.begin(), f.cle.end(), i) != f.cle.end();
            if (estCle)
                ImportWbeLier(maj, QStringLiteral("k%1").arg(i), c, ligne[std::size_t(i)]);
            else
                ImportWbeLier(maj, QStringLiteral("v%1").arg(i), c, ligne[std::size_t(i)]);
            ImportWbeLier(ajout, QStringLiteral("v%1").arg(i), c, ligne[std::size_t(i)]);
        }
        maj.ExecSQL();
        // Both databases count the rows matched, even when no value changes, so importing the same
        // file twice gives updates and no second insert.
        if (maj.RowsAffected() > 0) {
            ++r.MisAJour;
            continue;
        }
        ajout.ExecSQL();
        ++r.Inseres;
    }
}
} // namespace

QStringList TablesReferencesWBE()
{
    return ListesWBE().Tables;
}

TImportWBEResultat ImportReferencesWBE(TDatabase &db, const QStringList &fichiers)
{
    return ImportListesCsv(db, fichiers, ListesWBE());
}

TImportWBEResultat ImportReferencesWBEDossier(TDatabase &db, const QString &dossier)
{
    return ImportListesCsvDossier(db, dossier, ListesWBE());
}

namespace {

// Reads and checks every file, then, in the caller's transaction when
// `transaction` is false, writes them in the order of the list.
TImportWBEResultat ImportListesCsvEcrit(TDatabase &db, const QStringList &fichiers, const TListesCsv &listes,
                                        bool transaction)
{
    TImportWBEResultat r;
    std::vector<ImportWbeFichier> lus;
    // Every file is read and checked before the database is touched, so a fault in the last one
    // also stops the first ones from being written.
    for (const QString &chemin : fichiers) {
        ImportWbeFichier f;
        ImportWbeRefus refus;
        if (!ImportWbeLire(chemin, f, refus, listes)) {
            r.Erreur = refus.message;
            r.Fichier = f.nom;
            r.Ligne = refus.ligne;
            return r;
        }
        // The duplicate check of ImportWbeLire sees one file at a time; two files for one table
        // could repeat a key without its noticing.
        for (const ImportWbeFichier &autre : lus)
            if (autre.table == f.table) {
                r.Erreur = QStringLiteral("Les fichiers %1 et %2 remplissent la même table %3.")
                               .arg(autre.nom, f.nom, f.table->name);
                r.Fichier = f.nom;
                return r;
            }
        lus.push_back(std::move(f));
    }
    // In the order of the list, whatever the order of the files.
    std::vector<const ImportWbeFichier *> ordre;
    // The pointers lead into lus, which must not grow or be reordered from here on.
    for (const QString &t : listes.Tables)
        for (const ImportWbeFichier &f : lus)
            if (f.table->name == t)
                ordre.push_back(&f);
    if (!db.Connected())
        db.Open();
    for (const ImportWbeFichier *f : ordre)
        if (!ImportWbeTableExiste(db, f->table->name)) {
            r.Erreur = QStringLiteral("La table %1 n'existe pas dans cette base de données : le fichier %2 n'est "
                                      "pas importé%3.")
                           .arg(f->table->name, f->nom, listes.TableAbsente);
            r.Fichier = f->nom;
            return r;
        }
    // Done for all the files before the first write, so a line touching the school's rows refuses
    // the whole import and not only its own file.
    for (const ImportWbeFichier *f : ordre)
        for (const TLignesEcole &ecole : listes.LignesEcole) {
            ImportWbeRefus refus;
            if (ecole.Table == f->table->name && !ImportWbeRespecteEcole(db, *f, ecole, refus)) {
                r.Erreur = refus.message;
                r.Fichier = f->nom;
                r.Ligne = refus.ligne;
                return r;
            }
        }
    const auto ecrit = [&] {
        for (const ImportWbeFichier *f : ordre) {
            ImportWbeEcrire(db, *f, r);
            // The rows bring their own keys, so the table's counter is dealt with right after
            // them, in the same transaction. This takes a single key column: a composite key has
            // no one column to pass.
            if (listes.Compteurs.contains(f->table->name) && f->table->primaryKey.size() == 1)
                RemonteCompteurTable(db, f->table->name, f->table->name, f->table->primaryKey.front());
        }
    };
    // The transaction is the caller's: an exception goes straight through to it, without the Echec
    // message and without a rollback here.
    if (!transaction) {
        ecrit();
        return r;
    }
    db.StartTransaction();
    try {
        ecrit();
        db.Commit();
    } catch (const Exception &e) {
        db.Rollback();
        // The counts grew while the rows were being written; after the rollback they would
        // announce rows that are no longer there.
        r = TImportWBEResultat();
        r.Erreur = listes.Echec.arg(e.Message());
        return r;
    } catch (...) {
        // Other exceptions are not turned into a message, but the transaction must still be closed
        // before they go on.
        db.Rollback();
        throw;
    }
    return r;
}

} // namespace

TImportWBEResultat ImportListesCsv(TDatabase &db, const QStringList &fichiers, const TListesCsv &listes)
{
    // The right is demanded before any file is read.
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    return ImportListesCsvEcrit(db, fichiers, listes, true);
}

// Writes within the caller's transaction. A result with Erreur filled in means nothing was
// written; an exception can come after some rows were, and it is for the caller to roll them back.
TImportWBEResultat EcritListesCsv(TDatabase &db, const QStringList &fichiers, const TListesCsv &listes)
{
    return ImportListesCsvEcrit(db, fichiers, listes, false);
}

TImportWBEResultat ImportListesCsvDossier(TDatabase &db, const QString &dossier, const TListesCsv &listes)
{
    const QDir dir(dossier);
    QStringList fichiers;
    // CSV files that match no list are passed over here, whereas ImportListesCsv refuses them when
    // they are given by name. Two names differing only in case, where the disk allows it, are both
    // kept and then refused as filling the same table.
    for (const QFileInfo &info :
         dir.entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")}, QDir::Files, QDir::Name))
        if (ImportWbeTable(info.fileName(), listes) && !fichiers.contains(info.absoluteFilePath()))
            fichiers << info.absoluteFilePath();
    // A folder that does not exist ends here too, since its listing is empty.
    if (fichiers.isEmpty()) {
        TImportWBEResultat r;
        r.Erreur = listes.DossierVide.arg(dossier);
        return r;
    }
    return ImportListesCsv(db, fichiers, listes);
}
