/*
 * Picks the bank lines of a period that no payment claims, and prepares the variables, column
 * titles and JSON page layouts of the accounting recaps. The layouts are built from small pieces:
 * a text memo, then a row of memos, then bands, then the A4 template. Names in square brackets in
 * a layout are filled from the variables and node values, so a name changed here must also change
 * where its value is set. The functions share no state of their own; only the school's name is
 * read from the global parameters.
 */
#include "fees/ImpressionRecapComptable.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "platform/report/TemplateJson.h"

#include <QJsonArray>
#include <QJsonObject>

// The result points to the objects of `lignes`, which must outlive it. `attribuee` is asked only
// about lines that are in the period and not ignored.
QList<const TExtrait *> LignesNonAttribueesRecap(const TExtraits &lignes, TDateTime debut, TDateTime fin,
                                                 const std::function<bool(const TExtrait &)> &attribuee)
{
    const TDateTime de = DateOnly(debut);
    // The upper bound is the midnight after the last day and is excluded. For 1 to 31 March, a
    // transfer of 31 March at 18:00 is kept and one of 1 April at 00:00 is not.
    const TDateTime apres = DateOnly(fin) + 1;
    QList<const TExtrait *> r;
    for (int i = 0; i < lignes.Count(); ++i) {
        const TExtrait *x = lignes.GetItem(i);
        if (x->FLG_IGNORE || x->DATE_VIREMENT < de || !(x->DATE_VIREMENT < apres))
            continue;
        if (!attribuee(*x))
            r.append(x);
    }
    return r;
}

// Builds the "name=value" entries that CopieVariablesRecapComptable later takes apart. `date`
// formats the document date and both bounds, so the three look alike within one document.
QStringList VariablesRecapComptable(TDateTime debut, TDateTime fin, const QString &anneeScolaire,
                                    const QString &implantation, TDateTime aujourdhui,
                                    QString (*date)(TDateTime))
{
    QStringList v;
    SetNodeValue(v, QStringLiteral("Implantation"), implantation);
    SetNodeValue(v, QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    SetNodeValue(v, QStringLiteral("DateDocument"), date(aujourdhui));
    SetNodeValue(v, QStringLiteral("P1"), date(debut));
    SetNodeValue(v, QStringLiteral("P2"), date(fin));
    SetNodeValue(v, QStringLiteral("AnneeScolaire"), anneeScolaire);
    return v;
}

QString NomRecapComptable(TDateTime debut, TDateTime fin)
{
    return QStringLiteral("Récapitulatif des paiements du ") + FormatDateShort(debut) +
           QStringLiteral(" au ") + FormatDateShort(fin);
}

void CopieVariablesRecapComptable(TNoeudDocumentCompte &racine, const QStringList &variables)
{
    for (const QString &ligne : variables) {
        // Cuts at the first "=", so a value may contain others: "NomEcole=A=B" gives the value
        // "A=B". Every entry is expected to hold at least one.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        if (ligne.left(egal) != QLatin1String("Implantation"))
            SetNodeValue(racine, ligne.left(egal), ligne.mid(egal + 1));
    }
}

// Captions come with the total third, but the layout shows it last, as T6. The third caption
// therefore goes to T6 and the fourth to T3. At most six may be given, the size of the table; with
// five, T5 is left unset.
void TitresRecapComptable(TNoeudDocumentCompte &n, const QStringList &titres)
{
    const int ordre[] = {1, 2, 6, 3, 4, 5};
    for (int i = 0; i < titres.size(); ++i)
        SetNodeValue(n, QStringLiteral("T%1").arg(ordre[i]), titres[i]);
}

// An empty `alignement` leaves the memo's own default in place. Wrapping is off, so a long text
// does not spread over further lines.
QJsonObject MemoRecapComptable(const QString &texte, double x, double y, double l, double h, double taille,
                               bool gras, const QString &alignement, bool cadre)
{
    TJsonMemo m(texte, x, y, l, h);
    m.Font(taille, gras).WordWrap(false);
    if (!alignement.isEmpty())
        m.Align(alignement);
    if (cadre)
        m.Frame(QStringLiteral("all"), 0.5);
    return m;
}

// The two halves meet in the middle without overlapping. They end at 4 + 14 = 18, inside the
// 20-high footer bands that use them.
QJsonArray PiedRecapComptable(double largeur, const QString &gauche)
{
    return QJsonArray{MemoRecapComptable(gauche, 0, 4, largeur / 2, 14, 8),
                      MemoRecapComptable(QStringLiteral("Page [PAGE#] / [TOTALPAGES]"), largeur / 2, 4,
                                         largeur / 2, 14, 8, false, QStringLiteral("right"))};
}

namespace {

// The A4 width in points less 72 for the margins, which leaves 523.3. The columns of the detailed
// recap add up to exactly this.
constexpr double kLargeurRecap = 595.3 - 72;

// The last line ends at 62 + 16 = 78. Whatever follows in the same band must start below that, as
// the summary's column titles do at 84.
QJsonArray EnteteRecap(const QString &titre)
{
    return QJsonArray{
        MemoRecapComptable(QStringLiteral("[NomEcole]"), 0, 0, kLargeurRecap / 2, 14, 9),
        MemoRecapComptable(QStringLiteral("Année Scolaire [AnneeScolaire]"), kLargeurRecap / 2, 0,
                           kLargeurRecap / 2, 14, 9, false, QStringLiteral("right")),
        MemoRecapComptable(titre, 0, 20, kLargeurRecap, 22, 14, true, QStringLiteral("center")),
        MemoRecapComptable(QStringLiteral("Pour la période du [P1] au [P2]"), 0, 46, kLargeurRecap, 16, 10,
                           false, QStringLiteral("center")),
        MemoRecapComptable(QStringLiteral("Implantation : [Implantation]"), 0, 62, kLargeurRecap, 16, 10,
                           false, QStringLiteral("center")),
    };
}

// One column for both uses of a row: Titre is printed in a title row, Texte in a data or total
// row. Total rows leave Titre empty because they are not drawn as titles.
struct TColonneRecap
{
    QString Titre, Texte;
    double Largeur;
};

// The first `texte` columns are text at the left, the amounts at the right.
QJsonArray LigneRecap(const QList<TColonneRecap> &colonnes, double y, double h, bool titres, bool gras,
                      int texte = 1)
{
    QJsonArray vues;
    // Each cell starts where the previous one ended, so the widths alone set the positions. Rows
    // meant to line up must be given the same widths.
    double x = 0;
    for (int i = 0; i < colonnes.size(); ++i) {
        QJsonObject m = MemoRecapComptable(titres ? colonnes[i].Titre : colonnes[i].Texte, x, y,
                                           colonnes[i].Largeur, h, titres ? 7 : 8, titres || gras,
                                           i < texte ? QString() : QStringLiteral("right"), true);
        // Must come before the append, which stores a copy of the object: a later change to `m`
        // would not reach the row.
        if (titres)
            MakeColumnTitle(m);
        vues.append(m);
        x += colonnes[i].Largeur;
    }
    return vues;
}

} // namespace

// The widths come from the caller and are not scaled or checked: label plus four amounts should
// stay within kLargeurRecap. Row fields carry no prefix and the total is spelled [TotPayer],
// unlike [RepasTotPaye] in the footer, so the data must provide both spellings.
QByteArray ModeleEcranRecapComptable(const QString &titre, const QString &libelle, double largeurLibelle,
                                     double largeurMontant)
{
    const QList<TColonneRecap> colonnes{
        {libelle, QStringLiteral("[Libelle]"), largeurLibelle},
        {QStringLiteral("Total espèces"), QStringLiteral("[TotLiquide]"), largeurMontant},
        {QStringLiteral("Total virement"), QStringLiteral("[TotVirement]"), largeurMontant},
        {QStringLiteral("Total transfert"), QStringLiteral("[TotTransfert]"), largeurMontant},
        {QStringLiteral("Total"), QStringLiteral("[TotPayer]"), largeurMontant},
    };
    QJsonArray entete = EnteteRecap(titre);
    // The cells are appended one by one because appending the array itself would nest it as a
    // single element. Standing in the page header, the titles belong to the page and not to a
    // section.
    for (const QJsonValue &v : LigneRecap(colonnes, 84, 16, true, true))
        entete.append(v);
    // Repeats the widths of `colonnes` so that each total falls under its own amounts.
    const QList<TColonneRecap> total{
        {QString(), QStringLiteral("Total :"), largeurLibelle},
        {QString(), QStringLiteral("[RepasTotLiquide]"), largeurMontant},
        {QString(), QStringLiteral("[RepasTotVirement]"), largeurMontant},
        {QString(), QStringLiteral("[RepasTotTransfert]"), largeurMontant},
        {QString(), QStringLiteral("[RepasTotPaye]"), largeurMontant},
    };
    // The master band is 1 high and empty: it shows nothing itself and the rows hang under it. The
    // header's 104 covers the title row, which ends at 84 + 16 = 100.
    const QJsonArray bandes{
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("Entete"), QString(), 104, entete),
        JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), QStringLiteral("MasterDataSet"),
                 1, QJsonArray{}),
        JsonBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"), QStringLiteral("DetailDataSet"),
                 15, LigneRecap(colonnes, 0, 15, false, false)),
        JsonBand(QStringLiteral("detailFooter"), QStringLiteral("DetailFooter1"), QString(), 20,
                 LigneRecap(total, 2, 16, false, true)),
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("Pied"), QString(), 20,
                 PiedRecapComptable(kLargeurRecap, QStringLiteral("Edition du [DateDocument]"))),
    };
    return JsonA4Template(QStringLiteral("DocEcran"), QStringLiteral("Récapitulatif comptable"), bandes);
}

// Unlike the summary, the captions here are the fields [T1] to [T6], so each section can bring its
// own through TitresRecapComptable.
QByteArray ModeleDetailleRecapComptable(const QString &titre)
{
    const QList<TColonneRecap> colonnes{
        {QStringLiteral("[T1]"), QStringLiteral("[Eleve]"), 133.3},
        {QStringLiteral("[T2]"), QStringLiteral("[EleveClasse]"), 70},
        {QStringLiteral("[T3]"), QStringLiteral("[EleveTotLiquide]"), 80},
        {QStringLiteral("[T4]"), QStringLiteral("[EleveTotVirement]"), 80},
        {QStringLiteral("[T5]"), QStringLiteral("[EleveTotTransfert]"), 80},
        {QStringLiteral("[T6]"), QStringLiteral("[EleveTotPaye]"), 80},
    };
    // The section's title and column titles form the master band, so they are printed per section.
    // The title ends at 24 and the captions run from 28 to 44, within the band's 46.
    QJsonArray section{MemoRecapComptable(QStringLiteral("[Repas]"), 0, 6, kLargeurRecap, 18, 11, true)};
    for (const QJsonValue &v : LigneRecap(colonnes, 28, 16, true, true, 2))
        section.append(v);
    // The label spans the two text columns, 133.3 + 70 = 203.3, which keeps the four totals under
    // their amounts. Changing either column means changing this sum.
    const QList<TColonneRecap> total{
        {QString(), QStringLiteral("Total pour les paiements :"), 203.3},
        {QString(), QStringLiteral("[RepasTotLiquide]"), 80},
        {QString(), QStringLiteral("[RepasTotVirement]"), 80},
        {QString(), QStringLiteral("[RepasTotTransfert]"), 80},
        {QString(), QStringLiteral("[RepasTotPaye]"), 80},
    };
    const QJsonArray bandes{
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("Entete"), QString(), 84, EnteteRecap(titre)),
        JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), QStringLiteral("MasterDataSet"),
                 46, section),
        JsonBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"), QStringLiteral("DetailDataSet"),
                 15, LigneRecap(colonnes, 0, 15, false, false, 2)),
        JsonBand(QStringLiteral("detailFooter"), QStringLiteral("DetailFooter1"), QString(), 20,
                 LigneRecap(total, 2, 16, false, true)),
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("Pied"), QString(), 20,
                 PiedRecapComptable(kLargeurRecap, QStringLiteral("Edition du [DateDocument]"))),
    };
    return JsonA4Template(QStringLiteral("DocRecap2"), QStringLiteral("Récapitulatif comptable détaillé"),
                          bandes);
}
