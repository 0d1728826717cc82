#!/usr/bin/env python3
"""Writes a page built from Bootstrap 5.3.3's real sheet (inlined): navbars, cards, tables (plain,
striped, hover, bordered), list groups, alerts and buttons, about 2,000 elements. Used by
tools/page_time.sh and the paint benchmarks as a page whose sheet nobody here wrote.

    python3 tools/bootstrap_page.py OUT.html
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def navbar(i):
    items = "".join(f'<li class="nav-item"><a class="nav-link{" active" if k == 0 else ""}" href="#">Link {k}</a></li>'
                    for k in range(4))
    return (f'<nav class="navbar navbar-expand-lg bg-body-tertiary"><div class="container-fluid">'
            f'<a class="navbar-brand" href="#">Brand {i}</a><ul class="navbar-nav me-auto">{items}</ul>'
            f'<form class="d-flex"><input class="form-control me-2" type="search" placeholder="Search">'
            f'<button class="btn btn-outline-success" type="submit">Search</button></form></div></nav>')


def card(i):
    return (f'<div class="col-4"><div class="card mb-3 shadow-sm"><div class="card-header">Header {i}</div>'
            f'<div class="card-body"><h5 class="card-title">Card title {i}</h5>'
            f'<p class="card-text">Some quick example text to build on the card title and make up the bulk of the '
            f'card\'s content.</p><a href="#" class="btn btn-primary">Go somewhere</a></div>'
            f'<ul class="list-group list-group-flush"><li class="list-group-item">An item</li>'
            f'<li class="list-group-item">A second item</li></ul></div></div>')


def table(i, cls, rows):
    head = "".join(f"<th scope=\"col\">Column {c}</th>" for c in range(5))
    body = "".join("<tr>" + f'<th scope="row">{r}</th>' + "".join(f"<td>Cell {r}.{c}</td>" for c in range(4)) + "</tr>"
                   for r in range(rows))
    return f'<table class="table {cls}"><thead><tr>{head}</tr></thead><tbody>{body}</tbody></table>'


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bootstrap_page.py OUT.html")
    with open(os.path.join(ROOT, "tests/data/pages/bootstrap-5.3.3.css"), encoding="utf-8") as f:
        css = f.read()
    parts = [navbar(0), '<div class="container">']
    parts.append('<div class="alert alert-primary" role="alert">A simple primary alert.</div>')
    parts.append('<div class="row">' + "".join(card(i) for i in range(12)) + "</div>")
    kinds = ["", "table-striped", "table-hover", "table-bordered", "table-striped table-sm", "table-dark", "table-borderless", "table-primary"]
    for i, k in enumerate(kinds):
        parts.append(f"<h2>Table {i}</h2>" + table(i, k, 34))
    parts.append(navbar(1))
    parts.append('<div class="row">' + "".join(card(i) for i in range(12, 24)) + "</div>")
    parts.append('<div class="d-flex gap-2 mb-3">' + "".join(
        f'<button type="button" class="btn btn-{c}">{c}</button>'
        for c in ["primary", "secondary", "success", "danger", "warning", "info", "light", "dark"]) + "</div>")
    parts.append("</div>")
    html = ('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Bootstrap page</title>'
            f"<style>{css}</style></head><body>" + "".join(parts) + "</body></html>\n")
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write(html)
    print(f"{sys.argv[1]}: {html.count('<') - html.count('</') - 1} elements")


if __name__ == "__main__":
    main()
