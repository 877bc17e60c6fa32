/*
 * Checks what is typed into the class design and counts the pupils of a printed group, both from
 * two fixed tables of codes and labels. The check looks for the typed text among the codes and
 * answers with a refusal message, empty when accepted. The count goes the other way, from codes to
 * labels, and turns a list of pupils into label and value lines, section by section. Nothing is
 * kept between calls except the tables, which are built once and not changed afterwards.
 */
#include "organisation/ConceptionClasse.h"

#include <QMap>

namespace {

// Keeps the order of the table, which is thus the order of the codes listed in a refusal message.
QStringList ConceptionCodes(const TCodesLibelles &table)
{
    QStringList codes;
    for (const auto &entree : table)
        codes << entree.first;
    return codes;
}

const QString kConceptionFinLigne = QStringLiteral("\r\n");

// One section of the count: a row per label met, sorted by label.
void ConceptionSection(QList<QPair<QString, QString>> &lignes, const QString &titre, const QStringList &libelles)
{
    // The map both merges equal labels and sorts them: "Anglais", "sans langue", "Anglais" gives
    // "Anglais" 2, then "sans langue" 1. The comparison is by character code, so the lower-case
    // "sans..." comes after labels that start with a plain capital.
    QMap<QString, int> comptes;
    for (const QString &libelle : libelles)
        ++comptes[libelle];
    // An empty line parts the section from the one before; with no pupils, only this line and the
    // title are added.
    lignes.append({QString(), QString()});
    lignes.append({titre, QString()});
    for (auto it = comptes.cbegin(); it != comptes.cend(); ++it)
        lignes.append({it.key(), QString::number(it.value())});
}

// A code missing from the table falls under the same "sans" label as an empty one, so each pupil
// still gets a label.
QString ConceptionOuSans(const TCodesLibelles &table, const QString &code, const QString &sans)
{
    const QString libelle = ConceptionLibelle(table, code);
    return libelle.isEmpty() ? sans : libelle;
}

} // namespace

// Built at the first call and kept until the program ends, so callers may hold the reference.
const TCodesLibelles &ConceptionReligions()
{
    static const TCodesLibelles table = {
        {QStringLiteral("M"), QStringLiteral("Morale")},      {QStringLiteral("C"), QStringLiteral("Catholique")},
        {QStringLiteral("I"), QStringLiteral("Islamique")},   {QStringLiteral("J"), QStringLiteral("Israélite")},
        {QStringLiteral("O"), QStringLiteral("Orthodoxe")},   {QStringLiteral("P"), QStringLiteral("Protestant")},
        {QStringLiteral("E"), QStringLiteral("E.P.A.")},      {QStringLiteral("D"), QStringLiteral("CPC")},
    };
    return table;
}

// Some letters are also philosophical codes with another meaning: "D" is "Allemand" here and "CPC"
// there. A code has to be looked up in the table of its own column.
const TCodesLibelles &ConceptionLangues()
{
    static const TCodesLibelles table = {
        {QStringLiteral("N"), QStringLiteral("Néerlandais")}, {QStringLiteral("A"), QStringLiteral("Anglais")},
        {QStringLiteral("D"), QStringLiteral("Allemand")},    {QStringLiteral("E"), QStringLiteral("Espagnol")},
        {QStringLiteral("I"), QStringLiteral("Italien")},     {QStringLiteral("R"), QStringLiteral("Russe")},
        {QStringLiteral("C"), QStringLiteral("Chinois")},     {QStringLiteral("B"), QStringLiteral("Arabe")},
    };
    return table;
}

// The match is exact, case and blanks included: "n" finds nothing where "N" gives "Néerlandais".
QString ConceptionLibelle(const TCodesLibelles &table, const QString &code)
{
    for (const auto &entree : table)
        if (!code.isEmpty() && entree.first == code)
            return entree.second;
    return QString();
}

// The titles are in the order of TColonneConception and there must be kColonnesConception of them.
// "Grille" appears twice, for the current grid and then for the next-year one.
QStringList TitresColonnesConception()
{
    return {QString(),           QStringLiteral("Grille"), QStringLiteral("Année"), QStringLiteral("Grille"),
            QStringLiteral("R/M"), QStringLiteral("LM1"),    QStringLiteral("LM2"),   QStringLiteral("LM3")};
}

// Blanks are trimmed only to decide whether the cell is empty; the comparisons below take the text
// as typed, so " N" is refused.
QString ConceptionRefusCellule(TColonneConception colonne, const QString &texte, const QStringList &codesClasses,
                               const QStringList &grillesChoisies)
{
    if (texte.trimmed().isEmpty())
        return QString();
    switch (colonne) {
    case TColonneConception::Annee:
        if (codesClasses.contains(texte))
            return QString();
        return QStringLiteral("La classe ") + texte + QStringLiteral(" n'existe pas.") + kConceptionFinLigne +
               QStringLiteral("Les classes disponibles sont:") + kConceptionFinLigne +
               codesClasses.join(kConceptionFinLigne);
    // The list must already be that of the class code chosen on the same row, since the class code
    // itself is not checked here. Unlike the other messages, this one does not list the accepted
    // values.
    case TColonneConception::Grille:
        if (grillesChoisies.contains(texte))
            return QString();
        return QStringLiteral("La grille ") + texte + QStringLiteral(" n'existe pas.");
    case TColonneConception::Religion: {
        const QStringList codes = ConceptionCodes(ConceptionReligions());
        if (codes.contains(texte))
            return QString();
        return QStringLiteral("Le choix philosophique ") + texte + QStringLiteral(" n'existe pas.") +
               kConceptionFinLigne + QStringLiteral("Les choix philosophiques disponibles sont:") +
               kConceptionFinLigne + codes.join(kConceptionFinLigne);
    }
    case TColonneConception::Langue1:
    case TColonneConception::Langue2:
    case TColonneConception::Langue3: {
        const QStringList codes = ConceptionCodes(ConceptionLangues());
        if (codes.contains(texte))
            return QString();
        return QStringLiteral("Le choix de langue ") + texte + QStringLiteral(" n'existe pas.") +
               kConceptionFinLigne + QStringLiteral("Les choix de langues disponibles sont:") +
               kConceptionFinLigne + codes.join(kConceptionFinLigne);
    }
    // Nothing typed is expected in these two columns, so they end in the empty answer, which means
    // accepted. Naming them instead of using a default lets a compiler warn when a new column is
    // not handled.
    case TColonneConception::Libelle:
    case TColonneConception::GrilleActuelle:
        break;
    }
    return QString();
}

// Each pupil puts exactly one label in each of the five lists, replaced by a "sans" label where
// there is none, so the counts of every section add up to the total.
QList<QPair<QString, QString>> ConceptionComptage(const QList<TEleveConception> &eleves)
{
    int filles = 0;
    QStringList religions, langues1, langues2, langues3, options;
    for (const TEleveConception &e : eleves) {
        if (e.Sexe == QLatin1String("F"))
            ++filles;
        religions << ConceptionOuSans(ConceptionReligions(), e.Religion, QStringLiteral("sans religion"));
        langues1 << ConceptionOuSans(ConceptionLangues(), e.Langue1, QStringLiteral("sans langue"));
        langues2 << ConceptionOuSans(ConceptionLangues(), e.Langue2, QStringLiteral("sans langue"));
        langues3 << ConceptionOuSans(ConceptionLangues(), e.Langue3, QStringLiteral("sans langue"));
        // Options are counted by the text of the grid itself, without a table: two grids with the
        // same description share one line.
        options << (e.Grille.trimmed().isEmpty() ? QStringLiteral("sans options") : e.Grille);
    }
    const int total = int(eleves.size());
    // Boys are what remains after the girls, so the two lines always add up to the total: 25
    // pupils with 11 "F" give 14.
    QList<QPair<QString, QString>> lignes = {
        {QStringLiteral("Elèves"), QString()},
        {QStringLiteral("Garçon(s)"), QString::number(total - filles)},
        {QStringLiteral("Fille(s)"), QString::number(filles)},
        {QStringLiteral("Total"), QString::number(total)},
    };
    ConceptionSection(lignes, QStringLiteral("Religion"), religions);
    ConceptionSection(lignes, QStringLiteral("Langue Moderne 1"), langues1);
    ConceptionSection(lignes, QStringLiteral("Langue Moderne 2"), langues2);
    ConceptionSection(lignes, QStringLiteral("Langue Moderne 3"), langues3);
    ConceptionSection(lignes, QStringLiteral("Options"), options);
    return lignes;
}
