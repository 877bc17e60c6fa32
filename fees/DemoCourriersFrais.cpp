/*
 * Fills the empty fee letters and the empty bank account parameters of a demo school with
 * fictitious content. The account parameters are written and reloaded first, then the three letter
 * rows are updated. Values already present are left alone, so a second run finds nothing more to
 * fill. Both steps work through DataModule1, which must exist with its database ready before the
 * call.
 */
#include "fees/DemoCourriersFrais.h"

#include "core/Database.h"
#include "platform/TQuery.h"

#include <utility>

QString TexteCourrierFraisDemo(const QString &code)
{
    // Texts of our own for the demo, in RTF's escapes; [fields] are the
    // documents' variables.
    if (code == QLatin1String("FRAISRAP"))
        return QStringLiteral(
            "{\\rtf1\\ansi (Texte fictif de d\\'e9monstration)\\par Madame, Monsieur,\\par Sauf erreur "
            "de notre part, le compte de frais scolaires de [Prenom] [Nom] pr\\'e9sente un solde \\'e0 "
            "r\\'e9gler. Merci de verser le montant indiqu\\'e9 au compte [CompteBancaireEcole].\\par}");
    if (code == QLatin1String("ETAL_RAP"))
        return QStringLiteral(
            "{\\rtf1\\ansi (Texte fictif de d\\'e9monstration)\\par Madame, Monsieur,\\par Une "
            "\\'e9ch\\'e9ance "
            "du paiement \\'e9chelonn\\'e9 de [Prenom] [Nom] reste due. Merci de la verser au compte "
            "[CompteBancaireEcole].\\par}");
    if (code == QLatin1String("FRAISAPPRO"))
        return QStringLiteral(
            "{\\rtf1\\ansi (Texte fictif de d\\'e9monstration)\\par Madame, Monsieur,\\par Afin "
            "d'approvisionner le compte de frais scolaires de [Prenom] [Nom], nous vous invitons \\'e0 "
            "verser une provision au compte [CompteBancaireEcole].\\par}");
    return QString();
}

namespace {

// The fee account the letters name, for a school that has none.
void RemplitCompteFraisDemo()
{
    // Pairs of a CODE_PARAM and its value. Each pair is judged alone, so a school that lacks only
    // its BIC gets just that one.
    const std::pair<const char *, const char *> compte[] = {
        {"VIR_COMPTE", "BE68539007547034"},     {"VIR_BIC", "GEBABEBB"},   {"VIR_NOMECO", "Institut des Deux Rives"},
        {"VIR_ADRESS", "Rue des Deux Rives 12"}, {"VIR_CP", "5000"},        {"VIR_LOCALI", "Namur"}};
    for (const auto &[code, valeur] : compte) {
        TQuery lu(DataModule1->DBItm);
        lu.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
        lu.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(code));
        lu.Open();
        // Both answers are taken while the query is open. They differ in use: vide decides whether
        // to write, existe how. No row leads to an INSERT, a row holding only blanks to an UPDATE,
        // and a filled row is left as it is.
        const bool existe = !lu.IsEmpty();
        const bool vide = !existe || lu.Fields(0).AsString().trimmed().isEmpty();
        lu.Close();
        if (!vide)
            continue;
        TQuery ecrit(DataModule1->DBItm);
        // The two statements name their parameters in a different order, but binding by name lets
        // the same two lines below serve both.
        ecrit.SQL().Add(existe ? QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode")
                               : QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
        ecrit.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(code));
        ecrit.ParamByName(QStringLiteral("sValeur")).SetAsString(QString::fromUtf8(valeur));
        ecrit.ExecSQL();
    }
    // The rows were written straight into PARAM, so DataModule1 has to read its parameters again
    // to see them.
    DataModule1->ReloadParameters();
}

} // namespace

void RemplitCourriersFraisDemo()
{
    RemplitCompteFraisDemo();
    TQuery q(DataModule1->DBItm);
    // The WHERE clause is what protects a school's own letter; a code without a row updates
    // nothing and none is inserted. The statement is set once and run three times with new
    // parameters.
    q.SQL().Add(QStringLiteral("UPDATE DOCUMENTS SET CONTENU = :sContenu WHERE CODE_DOC = :sCode AND "
                               "(CONTENU IS NULL OR CONTENU = '')"));
    for (const char *code : {"FRAISRAP", "ETAL_RAP", "FRAISAPPRO"}) {
        q.ParamByName(QStringLiteral("sContenu"))
            .SetAsString(TexteCourrierFraisDemo(QString::fromLatin1(code)));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(code));
        q.ExecSQL();
    }
}
