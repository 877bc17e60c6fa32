/*
 * Builds the page footer band holding a transfer order, as labelled rows of one-character boxes.
 * BandeOrdreVirement gathers the rows in a table, then draws each one's label and lets
 * OrdreVirementCases add its boxes. Positions are in millimetres; the band's height and the cut
 * line go through OrdreVirementMm first.
 */
#include "documents/ui/OrdreVirement.h"

#include "documents/ui/ApercuCourrier.h"

namespace {

double OrdreVirementMm(double mm)
{
    return mm * kReportUnitsPerMm;
}

// prefix1 .. prefixN, one framed character each.
void OrdreVirementCases(QVector<TReportView> &views, const char *prefix, int count, double x, double y)
{
    // The boxes touch, 4.2 mm apart: from x = 35, the 34 of COMMUNICATION end at 35 + 34 × 4.2 =
    // 177.8, inside the 180 mm cut line. Each holds its own variable, "[DATE1]" for the first of
    // DATE.
    for (int n = 1; n <= count; ++n) {
        const QString nom = QLatin1String(prefix) + QString::number(n);
        TReportView v =
            MemoApercuCourrier(nom, x + (n - 1) * 4.2, y, 4.2, 6, QLatin1Char('[') + nom + QLatin1Char(']'),
                               9, false, Qt::AlignHCenter);
        v.frame.left = v.frame.top = v.frame.right = v.frame.bottom = true;
        v.wordWrap = false;
        views.append(v);
    }
}

} // namespace

TReportBand BandeOrdreVirement(const QString &titre, bool montant)
{
    // The amount row pushes the rows under the date down by one line.
    const double decalage = montant ? 8 : 0;
    TReportBand band;
    band.kind = TBandKind::PageFooter;
    band.name = QStringLiteral("Virement");
    // The lowest row starts at 53 and is 6 high, so it ends at 59 of the 64; both grow by 8 with
    // the amount row.
    band.height = OrdreVirementMm(64 + decalage);
    TReportView coupe;
    coupe.kind = TViewKind::Line;
    coupe.name = QStringLiteral("Decoupe");
    coupe.rect = QRectF(0, OrdreVirementMm(1), OrdreVirementMm(180), 0);
    coupe.lineWidth = 0.5;
    band.views.append(coupe);
    band.views.append(MemoApercuCourrier(QStringLiteral("TitreVirement"), 0, 3, 80, 6, titre, 11, true));
    struct Ligne
    {
        const char *libelle;
        const char *prefixe;
        int largeur;
        double y;
    };
    QList<Ligne> lignes{{"Date d'exécution", "DATE", 6, 11}};
    if (montant)
        lignes.append({"Montant", "EURO", 10, 19});
    for (const Ligne &l : std::initializer_list<Ligne>{{"Compte bénéficiaire", "CB", 16, 19},
                                                       {"Nom du bénéficiaire", "NOM", 26, 27},
                                                       {"Adresse", "1ADRESSE", 26, 35},
                                                       {"", "2ADRESSE", 26, 43},
                                                       {"Communication", "COMMUNICATION", 34, 53}})
        lignes.append({l.libelle, l.prefixe, l.largeur, l.y + decalage});
    for (const Ligne &l : std::as_const(lignes)) {
        // The second address line has an empty label and gets boxes alone.
        if (*l.libelle)
            band.views.append(MemoApercuCourrier(QStringLiteral("Libelle") + QLatin1String(l.prefixe), 0,
                                                 l.y + 0.5, 34, 6, QString::fromUtf8(l.libelle), 8));
        OrdreVirementCases(band.views, l.prefixe, l.largeur, 35, l.y);
    }
    // BIC shares the row of the beneficiary's account, whose 16 boxes end at 102.2, before this
    // label at 106.
    band.views.append(MemoApercuCourrier(QStringLiteral("LibelleBIC"), 106, 19.5 + decalage, 10, 6,
                                         QStringLiteral("BIC"), 8));
    OrdreVirementCases(band.views, "BIC", 8, 117, 19 + decalage);
    return band;
}
