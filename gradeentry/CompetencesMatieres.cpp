/*
 * Reads an import file of competences, checks it and adds its rows to a subject's list, and
 * removes competences from that list. ImporteCompetences runs VerifieImportCompetences itself over
 * all the rows before opening its transaction, so a duplicate on the last line stops the first
 * from being added. Additions and removals share one pattern: track the list, change it, save,
 * then commit.
 */
#include "gradeentry/CompetencesMatieres.h"

#include "core/SaveTransaction.h"
#include "core/base/TextRoutines.h"
#include "model/evaluation/Class_CompetencesMatieres.h"

#include <QHash>
#include <memory>

QList<TLigneImportCompetence> LitImportCompetences(const QByteArray &contenu)
{
    QList<TLigneImportCompetence> lignes;
    const QStringList textes = DecodeImportedText(contenu).split(QLatin1Char('\n'));
    // Index 0 is the title line. Skipped lines still count, so i + 1 is the line number an editor
    // shows.
    for (int i = 1; i < textes.size(); ++i) {
        QString texte = textes.at(i);
        if (texte.endsWith(QLatin1Char('\r')))
            texte.chop(1);
        // Only the leading number and its separator go: the same digits
        // inside the label are the label's.
        qsizetype debut = 0;
        // Leading separators are passed over too: ";;3;;Lire|#Écrire" gives debut 2 and fin 3, so
        // the number is "3"; the label starts at 5 and becomes two lines.
        while (debut < texte.size() && texte.at(debut) == QLatin1Char(';'))
            ++debut;
        qsizetype fin = texte.indexOf(QLatin1Char(';'), debut);
        if (fin < 0)
            continue; // a number without a label
        const QString numero = texte.mid(debut, fin - debut);
        while (fin < texte.size() && texte.at(fin) == QLatin1Char(';'))
            ++fin;
        QString libelle = texte.mid(fin);
        libelle.replace(QStringLiteral("|#"), QStringLiteral("\r\n"));
        if (libelle.trimmed().isEmpty())
            continue;
        lignes.append({i + 1, numero, libelle});
    }
    return lignes;
}

QString LibelleCompetenceSurUneLigne(const QString &libelle)
{
    QString texte = libelle;
    // The pair goes first, so that a Windows line break becomes one blank and not two.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
    texte.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return texte;
}

QString VerifieImportCompetences(const TCompetencesMatieres &liste, int matiereId, const QString &codeEtude,
                                 const QList<TLigneImportCompetence> &lignes)
{
    QHash<QString, int> vus;
    for (const TLigneImportCompetence &l : lignes) {
        // FindDoublon knows only what the list already holds; vus catches a label repeated inside
        // the file, where " Lire" and "LIRE" share one key.
        const QString cle = l.Libelle.trimmed().toUpper();
        const bool dejaLa = liste.FindDoublon(l.Libelle, matiereId, nullptr, codeEtude) != nullptr;
        if (dejaLa || vus.contains(cle))
            return QStringLiteral("Cette compétence est déjà attribuée à cette matière.\r\nLigne %1 du fichier : "
                                  "« %2 ». Aucune compétence n'a été importée.")
                .arg(l.Ligne)
                .arg(LibelleCompetenceSurUneLigne(l.Libelle).trimmed());
        vus.insert(cle, l.Ligne);
    }
    return {};
}

int ImporteCompetences(TCompetencesMatieres &liste, int matiereId, const QString &codeEtude,
                       const QList<TLigneImportCompetence> &lignes)
{
    const QString refus = VerifieImportCompetences(liste, matiereId, codeEtude, lignes);
    if (!refus.isEmpty())
        throw ECompetenceMatiereExist(refus);
    // An import without rows succeeds with 0 and opens no transaction.
    if (lignes.isEmpty())
        return 0;
    TSaveTransaction tx;
    tx.Track(liste);
    for (const TLigneImportCompetence &l : lignes) {
        // The pointer owns the competence until Add returns, so one that Add refuses by throwing
        // is freed; after that the list has it.
        auto c = std::make_unique<TCompetenceMatiere>();
        c->MatiereId = matiereId;
        c->CodeEtude = codeEtude;
        c->Numero = l.Numero;
        c->Libelle = l.Libelle;
        liste.Add(c.get());
        c.release();
    }
    liste.Save();
    tx.Commit();
    return int(lignes.size());
}

void EnleveCompetence(TCompetencesMatieres &liste, TCompetenceMatiere *competence)
{
    TSaveTransaction tx;
    tx.Track(liste);
    liste.Delete(competence);
    liste.Save();
    tx.Commit();
}

void EnleveToutesCompetences(TCompetencesMatieres &liste)
{
    TSaveTransaction tx;
    tx.Track(liste);
    // Delete takes the item out of the list when it can go.
    QList<TCompetenceMatiere *> toutes;
    // The items are copied first because deleting while walking the list by index would shift the
    // rest and skip some.
    for (int i = 0; i < liste.Count(); ++i)
        toutes << liste.GetItem(i);
    for (TCompetenceMatiere *c : std::as_const(toutes))
        liste.Delete(c);
    liste.Save();
    tx.Commit();
}
