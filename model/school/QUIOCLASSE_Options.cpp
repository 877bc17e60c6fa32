// Option codes of the grids, read and written through the data module's grid
// table, and the options of the attribution book's reference frame.

#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/student/Class_Eleve.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The grid row of the two codes, without regard to case; the table is
// opened when closed.
bool OptLocaliseGrille(const QString &classeCode, const QString &grilleCode)
{
    TQuery &t = DataModule1->TBLGRILLE;
    t.Open();
    t.First();
    // On success the shared table stays on the row found, and callers read or edit that row
    // straight afterwards; another lookup in between would move it.
    return t.Locate(QStringLiteral("CLASSE_CODE;GRILLE_CODE"), {classeCode, grilleCode}, loCaseInsensitive);
}

// Edits the located row, posts it; a failure shows the support message and
// leaves the row as it was.
template <class Write> bool OptEcritGrille(Write write)
{
    TQuery &t = DataModule1->TBLGRILLE;
    try {
        // The cursor must already be on the row to change, so call OptLocaliseGrille first and go
        // on only if it returned true.
        t.Edit();
        write(t);
        t.Post();
        return true;
    } catch (const Exception &) {
        // Edit itself may have failed, leaving the table in browse state with nothing to cancel.
        // Otherwise the pending edit must be dropped, since the table is shared with the other
        // lookups.
        if (t.State() != TDataSetState::dsBrowse)
            t.Cancel();
        const QString message = QStringLiteral("Une erreur s'est produite pendant l'enregistrement du code "
                                               "d'option.\r\nVeuillez contacter votre support technique.");
        // Inside a caller's transaction the box would hold its locks open:
        // the caller rolls back, then shows the message.
        if (TSaveTransaction::Covering(DataModule1->DBItm))
            throw Exception(message);
        ShowError(message);
        return false;
    }
}

} // namespace

bool IsCodeOptionGrp(const QString &code)
{
    static const QRegularExpression quatreChiffres(QStringLiteral("^[0-9]{4}$"));
    // Exactly four digits: "0123" passes, "123" and "12A4" do not. The code is text, so leading
    // zeros count.
    return quatreChiffres.match(code).hasMatch();
}

QString ControleCodeOptionGrp(const QString &code, bool obligatoire)
{
    // The result is the message to show, empty when the code is accepted. " 1234 " passes once
    // trimmed; a blank passes unless obligatoire is set.
    const QString texte = code.trimmed();
    if (texte.isEmpty())
        return obligatoire ? QStringLiteral("Le code de l'option groupée est obligatoire.") : QString();
    return IsCodeOptionGrp(texte) ? QString()
                                  : QStringLiteral("Le code de l'option groupée doit comprendre 4 chiffres.");
}

QString TGrille::GetCodeOptionGrp()
{
    // Looked up on the first call and then kept. A blank code is kept too, so a grid without a
    // code isn't looked up again.
    if (!m_codeOptionGrp)
        m_codeOptionGrp = GetCodeOptionGrpGrille(ClasseCode, GrilleCode);
    return *m_codeOptionGrp;
}

void TEcole::GetCodeOptionGrille(const QString &classeCode, const QString &grilleCode, QString &code) const
{
    code.clear();
    // A missing row and a blank field both leave the code empty. The lookup moves the shared
    // table's cursor.
    if (OptLocaliseGrille(classeCode, grilleCode))
        code = DataModule1->TBLGRILLE.FieldByName(QStringLiteral("CODE_OPTION_GRP")).AsString();
}

void TEcole::GetLibelleOfficielGrilleTable(const QString &classeCode, const QString &grilleCode,
                                           QString &libelle) const
{
    libelle.clear();
    if (OptLocaliseGrille(classeCode, grilleCode))
        libelle = DataModule1->TBLGRILLE.FieldByName(QStringLiteral("LIBELLE_OFFICIEL")).AsString();
}

bool TEcole::SetCodeOptionGrille(const QString &classeCode, const QString &grilleCode, const QString &code,
                                 bool *trouvee)
{
    // The right is demanded before the table is touched.
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    const bool ligne = OptLocaliseGrille(classeCode, grilleCode);
    // Both a missing row and a failed write return false; trouvee is what tells them apart.
    if (trouvee)
        *trouvee = ligne;
    if (!ligne)
        return false;
    // Only the official four digits are a code; blank is none.
    const QString texte = code.trimmed();
    const bool ecrit = OptEcritGrille([&texte](TQuery &t) {
        TField &f = t.FieldByName(QStringLiteral("CODE_OPTION_GRP"));
        // A blank clears the field instead of storing an empty text.
        if (texte.isEmpty()) {
            f.Clear();
            return;
        }
        // Thrown while the row is in edit, so OptEcritGrille cancels the change. It reports its
        // own general message, not this text.
        if (!IsCodeOptionGrp(texte))
            throw Exception(QStringLiteral("Code d'option incorrect : ") + texte);
        f.SetAsString(texte);
    });
    if (!ecrit)
        return false;
    // With no grids loaded there is no copy in memory to update, and the write alone is a success.
    if (!Grilles)
        return true;
    // The row's own codes: the caller's may differ in case.
    TQuery &t = DataModule1->TBLGRILLE;
    if (TGrille *g = Grilles->GetGrille(t.FieldByName(QStringLiteral("CLASSE_CODE")).AsString(),
                                        t.FieldByName(QStringLiteral("GRILLE_CODE")).AsString()))
        g->SetCodeOptionGrp(t.FieldByName(QStringLiteral("CODE_OPTION_GRP")).AsString());
    return true;
}

void TEcole::SetGrilleDfpc6tq(const QString &classeCode, const QString &grilleCode)
{
    if (OptLocaliseGrille(classeCode, grilleCode))
        OptEcritGrille([](TQuery &t) { t.FieldByName(QStringLiteral("FLG_DFPC_6TQ")).SetAsInteger(1); });
}

int TEcole::GetGrillesQualification(QStringList &classes, QStringList &grilles, QStringList &options)
{
    classes.clear();
    grilles.clear();
    options.clear();
    QSet<QString> vues;
    // Goes through the pupils rather than the grids, so a class and grid pair that no pupil's
    // class carries is not listed.
    PourChaqueEleve([&](TEleve &eleve) {
        const TClasse *c = eleve.Classe;
        if (!c)
            return;
        const int type = c->TypeEnseignement;
        // Both conditions must hold: type 2 at level 3 goes on, type 2 at level 5 and type 4 at
        // level 3 do not.
        if (!(type == 2 || type == 3 || type == 5) || !(c->Niveau == 3 || c->Niveau == 4))
            return;
        if (c->ClasseCode.contains(QLatin1String("1 D3 3C")) ||
            c->ClasseCode.contains(QLatin1String("1 D4")) || c->GrilleCode.trimmed().isEmpty())
            return;
        // The separator keeps different pairs apart: without it "AB" with "C" and "A" with "BC"
        // would give the same key.
        const QString cle = c->ClasseCode + QChar(0x1F) + c->GrilleCode;
        if (vues.contains(cle))
            return;
        vues.insert(cle);
        classes << c->ClasseCode;
        grilles << c->GrilleCode;
        if (TGrille *g = Grilles ? Grilles->GetGrille(c->ClasseCode, c->GrilleCode) : nullptr) {
            // A grid without a code takes the one in the study row of the first pupil met for this
            // pair; later pupils of the pair have already returned above.
            if (g->GetCodeOptionGrp().trimmed().isEmpty())
                g->SetCodeOptionGrp(eleve.GetEtude().CODE_OPTION_GRP);
            options << g->GetCodeOptionGrp();
        }
    });
    return static_cast<int>(grilles.size());
}

int TEcole::GetOptionsCadreReference(const QString &classeCode, QStringList &libelles,
                                     QStringList &codes) const
{
    // A repeated year ("R ...") reads the frame of its "1 ..." code, the
    // complementary fourth years included.
    QString code = classeCode;
    if (code.startsWith(QLatin1Char('R')))
        code[0] = QLatin1Char('1');
    // Runs after the first letter is replaced, so "R DQ 4C TQ" becomes "1 DQ 4C TQ" and then "1 DQ
    // 4 TQ". The whole code is replaced, including anything around the part that matched.
    if (code.contains(QLatin1String("1 DQ 4C TQ")))
        code = QStringLiteral("1 DQ 4 TQ");
    else if (code.contains(QLatin1String("1 DQ 4C P")))
        code = QStringLiteral("1 DQ 4 P");
    libelles.clear();
    codes.clear();
    TQueryInternal q;
    // DISTINCT gives an option once even when several rows of the frame name it.
    q.SQL().Add(QStringLiteral("SELECT DISTINCT W.PR_MATIERE_OBG_OPTION_ID, O.CODE_OBG_OFFICIEL, O.LIBELLE"));
    q.SQL().Add(QStringLiteral("FROM WBE_CADRE_REFERENCE W, PR_MATIERE_OBG_OPTION O"));
    q.SQL().Add(QStringLiteral("WHERE W.CODE_ANFOFI = :sCodeAnfofi AND W.PR_MATIERE_OBG_OPTION_ID <> 0"));
    q.SQL().Add(QStringLiteral("AND W.PR_MATIERE_OBG_OPTION_ID = O.PR_MATIERE_OBG_OPTION_ID"));
    q.SQL().Add(QStringLiteral("ORDER BY O.LIBELLE"));
    q.ParamByName(QStringLiteral("sCodeAnfofi")).SetAsString(code);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // The two lists grow together, so the same index gives the label and the code of one
        // option.
        libelles << q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        codes << q.FieldByName(QStringLiteral("CODE_OBG_OFFICIEL")).AsString();
    }
    return static_cast<int>(libelles.size());
}

void TEcole::GetOptionsGrilles(const QString &classeCode, QStringList &options, QStringList &libelles)
{
    options.clear();
    PourChaqueEleve([&](TEleve &eleve) {
        if (eleve.CLASSE_CODE != classeCode)
            return;
        const QString option = eleve.GetEtude().CODE_OPTION_GRP;
        // An option is listed once, with the label of the grid of the first pupil who has it. A
        // blank option counts as a value of its own.
        if (options.contains(option))
            return;
        options << option;
        QString libelle;
        GetLibelleOfficielGrilleTable(classeCode, eleve.GRILLE_CODE, libelle);
        // With no row or no official label, the line falls back on the two codes, such as "1 D2 -
        // G1" for class "1 D2" and grid "G1".
        libelles << (libelle.isEmpty() ? classeCode + QStringLiteral(" - ") + eleve.GRILLE_CODE : libelle);
    });
}

void TEcole::GetGrillesSansOption(const QString &classeCode, QStringList &grilles)
{
    grilles.clear();
    PourChaqueEleve([&](TEleve &eleve) {
        // A grid already listed is not looked up again for its other pupils.
        if (eleve.CLASSE_CODE != classeCode || grilles.contains(eleve.GRILLE_CODE))
            return;
        QString code;
        GetCodeOptionGrille(classeCode, eleve.GRILLE_CODE, code);
        // A grid with no row in the table also gives an empty code, so it is listed with those
        // whose code is blank.
        if (code.isEmpty())
            grilles << eleve.GRILLE_CODE;
    });
}
